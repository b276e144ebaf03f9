// The accumulators of a cursor read: one builder per output column collects
// the rows' values into task-allocator buffers, and finish hands those buffers
// to a column record without copying them.
//
// A row is appended whatever its value: a value that does not convert, or a
// geometry that cannot be exported, becomes the column's missing value, so
// every column keeps one entry per row read. append returns false only when
// the column is out of memory; the row is then not appended anywhere in this
// builder, and the reader must treat the whole read as failed.
#pragma once

#include "column_record.h"
#include "wide_string.h"

#include "selection/buffer_growth.h"

#include "winc/variant.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tess {

class column_builder {
public:
    column_builder(const column_builder&) = delete;
    column_builder& operator=(const column_builder&) = delete;

    // Takes the next row's value. The builder may take the value's content
    // out of it (leaving VT_EMPTY) or change it in place; the caller clears it
    // afterwards either way. Never throws.
    virtual bool append(VARIANT& value) = 0;
    // Called once, after the last row: the new record owns the buffers from
    // then on. May throw std::bad_alloc; the builder still frees what it holds.
    virtual column_record* finish() = 0;
    // Frees whatever buffers finish did not hand over, and the host objects the
    // builder still holds.
    virtual ~column_builder() = default;

    // Sizes the buffers for `rows` rows ahead of the first append, when the
    // reader knows how many will come; more rows still grow by the usual rule.
    // A reservation that cannot be made is dropped: reading goes on growing.
    void reserve(size_t rows) noexcept
    {
        if (rows > capacity_ && rows <= max_column_rows && grow_buffers(rows)) capacity_ = rows;
    }

    int32_t kind() const noexcept { return kind_; }
    const wide_string& name() const noexcept { return name_; }
    size_t count() const noexcept { return count_; }
    size_t capacity() const noexcept { return capacity_; }

protected:
    column_builder(wide_string name, int32_t kind) : name_(std::move(name)), kind_(kind) {}

    // Reallocates every row buffer, in order, through grow_rows to hold
    // `capacity` rows; false when one of them could not grow (those that did
    // keep their new blocks either way).
    virtual bool grow_buffers(size_t capacity) noexcept = 0;

    // Makes room for one more row; the new capacity is kept only when every
    // buffer grew.
    bool make_room() noexcept
    {
        if (count_ < capacity_) return true;
        const size_t next = next_capacity(capacity_);
        if (next == 0 || !grow_buffers(next)) return false;
        capacity_ = next;
        return true;
    }

    // The buffers were handed to a record.
    void forget_rows() noexcept { count_ = capacity_ = 0; }

    wide_string name_;
    int32_t kind_ = 0;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

} // namespace tess
