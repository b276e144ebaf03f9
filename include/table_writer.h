// Writes a new table or feature class row by row. The slot order is the
// interface between the two libraries and must not change.
#pragma once

#include "wide_string.h"

#include "winc/variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class table_writer {
public:
    // Slot 0. Bit 0 of flags deletes the object; returns the object.
    virtual table_writer* destroy(unsigned flags) = 0;
    // type: "oid", "Integer", "Double", "String" or "Date"; -1 on failure.
    virtual int add_field(const wide_string& name, const std::string& type, int length) = 0;
    virtual bool create() = 0;
    virtual bool set_value(int field, const VARIANT* value) = 0;
    virtual bool insert_point(const std::vector<double>& coordinates) = 0;
    virtual bool insert_shape(const std::vector<uint8_t>& shape_buffer) = 0;
    virtual bool store_row() = 0;
    // Always null.
    virtual void* close() = 0;
    // The writer's own string, valid until the writer is destroyed.
    virtual const std::string* last_error() = 0;

    // Set by close when the host could not write the rows it still held
    // buffered; its text is then in the error channel. Not a slot: the
    // operations above stay the whole table.
    bool rows_lost() const { return rows_lost_; }

protected:
    ~table_writer() = default;

    bool rows_lost_ = false;
};

} // namespace tess
