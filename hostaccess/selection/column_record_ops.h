// Making and freeing column records on the host-access side.
#pragma once

#include "column_record.h"
#include "wide_string.h"

#include <memory>

namespace tess {

// A new record that owns data and part_names from the call on, bit for bit;
// attr_values and attr_names start VT_EMPTY. Should the record itself not be
// made (std::bad_alloc), both values are cleared before the exception leaves,
// so they are never owned twice or lost.
column_record* make_column_record(const wide_string& name, int32_t kind, PROPVARIANT data,
                                  PROPVARIANT part_names);

struct column_record_deleter {
    void operator()(column_record* record) const noexcept { free_column_record(record); }
};
using column_record_ptr = std::unique_ptr<column_record, column_record_deleter>;

} // namespace tess
