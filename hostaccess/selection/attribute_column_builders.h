// Builders of the attribute columns: integers, doubles and dates, strings.
// Each holds one task-allocator array with an element per row.
#pragma once

#include "selection/column_builder.h"

#include "winc/text.h"

namespace tess {

template <class Item>
class row_array_builder : public column_builder {
public:
    column_record* finish() override;
    ~row_array_builder() override { CoTaskMemFree(items_); }

protected:
    using column_builder::column_builder;

    bool grow_buffers(size_t capacity) noexcept final { return grow_rows(items_, capacity); }

    // Appends one converted item; false when the array cannot grow.
    bool push(Item item) noexcept
    {
        if (!make_room()) return false;
        items_[count_++] = item;
        return true;
    }

    Item* items_ = nullptr;
};

// Kind 1. VT_I4 as it is, missing values as R's integer NA, anything else
// converted; a value that does not convert is NA too.
class int_column_builder final : public row_array_builder<int32_t> {
public:
    explicit int_column_builder(wide_string name);
    bool append(VARIANT& value) override;
};

// Kind 2 (double) or 3 (date: OLE dates in, seconds since 1970 out). Missing
// and unconvertible values are R's real NA.
class double_column_builder final : public row_array_builder<double> {
public:
    double_column_builder(wide_string name, int32_t kind);
    bool append(VARIANT& value) override;
};

// Kind 4. BSTRs are moved out of the values, not copied; missing and
// unconvertible values are null BSTRs (NA in R).
class string_column_builder final : public row_array_builder<BSTR> {
public:
    explicit string_column_builder(wide_string name);
    ~string_column_builder() override;
    bool append(VARIANT& value) override;
};

} // namespace tess
