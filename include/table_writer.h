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

protected:
    ~table_writer() = default;
};

} // namespace tess
