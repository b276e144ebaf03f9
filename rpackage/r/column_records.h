// The column records a selection or attribute table hands over: the R side
// owns them from then on and frees each one once it is converted.
#pragma once

#include "column_record.h"

#include <utility>
#include <vector>

namespace tess::r {

// Owns the records of one call: whatever is still in it when it goes is
// freed, so an early return or an exception loses nothing.
class column_record_list {
public:
    explicit column_record_list(std::vector<column_record*> records) noexcept : records_(std::move(records)) {}
    column_record_list(const column_record_list&) = delete;
    column_record_list& operator=(const column_record_list&) = delete;
    ~column_record_list();

    bool empty() const noexcept { return records_.empty(); }
    // Converters take records out by setting their entry to null.
    std::vector<column_record*>& records() noexcept { return records_; }

private:
    std::vector<column_record*> records_;
};

} // namespace tess::r
