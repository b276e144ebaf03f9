// Doubles of the host-access library for tess_write: a table writer that
// records what it is asked to store, with a row buffer that, like the host's,
// keeps the last values and shape between rows; and a host_api that hands it
// out.
#pragma once

#include "host_api_double.h"
#include "object_doubles.h"

#include "winc/text.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tess::r::testing {

struct requested_field {
    std::string name; // UTF-8
    std::string type;
    int length;
};

struct stored_row {
    std::map<int, std::string> values;
    std::string shape;
};

inline std::string utf8(const wide_string& text) { return winc::utf16_to_utf8(text); }

inline std::string number_text(double value)
{
    if (std::isnan(value)) return "nan";
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// VT_I4:3, VT_R8:1.5, BSTR:text, BSTR:(null), BOOL:-1, DATE:25569.5, NULL.
inline std::string describe(const VARIANT& v)
{
    switch (v.vt) {
    case VT_NULL: return "NULL";
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_R8: return "R8:" + number_text(v.dblVal);
    case VT_DATE: return "DATE:" + number_text(v.date);
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_BSTR: return v.bstrVal ? "BSTR:" + winc::utf16_to_utf8(v.bstrVal) : "BSTR:(null)";
    default: return "VT:" + std::to_string(v.vt);
    }
}

class recording_writer final : public table_writer {
public:
    // Failures to play, by the 0-based index of the row being filled (the
    // number of rows stored so far), or of the add_field call.
    int refuse_add = -1;
    bool refuse_create = false;
    int refuse_value_in_row = -1;
    int refuse_shape_in_row = -1;
    int refuse_store_of_row = -1;
    bool lose_rows_at_close = false;
    // The host's text left with each refusal (none when empty).
    wide_string refusal_text;
    wide_string* error_channel = nullptr;
    std::string warning;

    std::vector<requested_field> fields;
    std::vector<stored_row> rows;
    stored_row buffer;
    std::vector<std::string> calls;
    bool created = false;
    unsigned destroy_flags = 0;
    int destroyed = 0;

    table_writer* destroy(unsigned flags) override
    {
        destroy_flags = flags;
        ++destroyed;
        calls.push_back("destroy");
        return this;
    }

    int add_field(const wide_string& name, const std::string& type, int length) override
    {
        const int call = static_cast<int>(fields.size());
        calls.push_back("add_field");
        if (call == refuse_add) {
            refuse();
            fields.push_back({"(refused) " + utf8(name), type, length});
            return -1;
        }
        fields.push_back({utf8(name), type, length});
        return call;
    }

    bool create() override
    {
        calls.push_back("create");
        if (refuse_create) return refuse();
        return created = true;
    }

    bool set_value(int field, const VARIANT* value) override
    {
        if (!created || field < 0 || field >= static_cast<int>(fields.size())) return false;
        if (row() == refuse_value_in_row) return refuse();
        buffer.values[field] = describe(*value);
        return true;
    }

    bool insert_point(const std::vector<double>& c) override
    {
        if (!created) return false;
        if (row() == refuse_shape_in_row) return refuse();
        if (c.empty()) {
            buffer.shape = "POINT EMPTY";
            return true;
        }
        buffer.shape = "POINT(";
        for (size_t i = 0; i < c.size(); ++i) buffer.shape += (i ? " " : "") + number_text(c[i]);
        buffer.shape += ")";
        return true;
    }

    bool insert_shape(const std::vector<uint8_t>& bytes) override
    {
        if (!created) return false;
        if (row() == refuse_shape_in_row) return refuse();
        buffer.shape = "SHAPE(";
        for (size_t i = 0; i < bytes.size(); ++i) buffer.shape += (i ? " " : "") + std::to_string(bytes[i]);
        buffer.shape += ")";
        return true;
    }

    bool store_row() override
    {
        if (!created) return false;
        if (row() == refuse_store_of_row) return refuse();
        rows.push_back(buffer);
        return true;
    }

    void* close() override
    {
        calls.push_back("close");
        if (lose_rows_at_close) {
            refuse();
            rows_lost_ = true;
        }
        return nullptr;
    }

    const std::string* last_error() override
    {
        calls.push_back("last_error");
        return &warning;
    }

private:
    int row() const { return static_cast<int>(rows.size()); }

    bool refuse()
    {
        if (error_channel && !refusal_text.empty()) *error_channel = refusal_text;
        return false;
    }
};

// Hands out one recording writer (owned here) and records the calls made.
class writer_host final : public host_api_double {
public:
    bool exists = false;
    bool delete_succeeds = true;
    bool hand_out_writer = true;
    // What create_table leaves in the error channel when it hands out nothing.
    wide_string refusal_text;
    recording_writer writer;

    int exists_calls = 0;
    int delete_calls = 0;
    int create_calls = 0;
    wide_string created_path;
    shape_spec created_shape;
    bool created_validate = false;

    writer_host() { writer.error_channel = &error_text; }

    // The host's type name of what lies at a path, for open_dataset; a path
    // not listed opens nothing.
    std::map<wide_string, std::string> dataset_types;

    bool dataset_exists(const wide_string&) override
    {
        ++exists_calls;
        return exists;
    }
    dataset_object* open_dataset(const wide_string& path) override
    {
        const auto found = dataset_types.find(path);
        if (found == dataset_types.end()) return nullptr;
        return new fake_dataset("existing", found->second == "Table", found->second);
    }
    bool delete_dataset(const wide_string&) override
    {
        ++delete_calls;
        return delete_succeeds;
    }
    table_writer* create_table(const wide_string& path, const shape_spec& shape, bool validate) override
    {
        ++create_calls;
        created_path = path;
        created_shape = shape;
        created_validate = validate;
        if (!hand_out_writer) error_text = refusal_text;
        return hand_out_writer ? &writer : nullptr;
    }
};

} // namespace tess::r::testing
