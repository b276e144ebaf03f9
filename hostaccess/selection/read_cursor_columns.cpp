#include "selection/read_cursor_columns.h"

#include "selection/column_builder_choice.h"
#include "selection/column_record_ops.h"
#include "entry/error_channel.h"
#include "spatial_reference/spatial_reference.h"
#include "lists/variant_helpers.h"

#include "stelmar/fields.h"
#include "stelmar/query.h"
#include "winc/atl.h"

#include <memory>
#include <utility>

namespace tess {
namespace {

// A builder and the index of its field in the cursor's fields, looked up once.
struct column_reader {
    std::unique_ptr<column_builder> builder;
    LONG index;
};

// Made once for every geometry column. An empty sr_spec names none, which needs
// no question to the host.
spatial_reference_ptr output_reference(const sr_spec& sr)
{
    spatial_reference_ptr reference;
    if (sr.wkid <= 0 && sr.text.empty()) return reference;
    if (!make_spatial_reference(sr, reference, true)) reference.Release();
    return reference;
}

geometry_field geometry_of(stelmar::field* field)
{
    geometry_field geometry;
    CComPtr<stelmar::geometry_def> definition;
    if (field->get_geometry_def(&definition) != S_OK || !definition) return geometry;
    if (FAILED(definition->get_geometry_type(&geometry.geometry_type))) geometry.geometry_type = 0;
    geometry.has_z = host_flag(definition.p, &stelmar::geometry_def::get_has_z);
    geometry.has_m = host_flag(definition.p, &stelmar::geometry_def::get_has_m);
    return geometry;
}

std::vector<column_reader> choose_readers(stelmar::fields* collection, const std::vector<wide_string>& names,
                                          stelmar::spatial_reference* output_sr, bool densify, int geometry_format,
                                          std::vector<wide_string>& missing)
{
    std::vector<column_reader> readers;
    readers.reserve(names.size());
    for (const wide_string& name : names) {
        CComBSTR text(static_cast<int>(name.size()), name.data());
        LONG index = -1;
        if (FAILED(collection->find_field(text, &index)) || index < 0) {
            missing.push_back(name);
            continue;
        }
        CComPtr<stelmar::field> field;
        LONG type = -1;
        if (FAILED(collection->get_field(index, &field)) || !field || FAILED(field->get_type(&type))) continue;
        const geometry_field geometry = type == stelmar::field_type::geometry ? geometry_of(field) : geometry_field{};
        std::unique_ptr<column_builder> builder =
            make_column_builder(name, type, geometry, output_sr, densify, geometry_format);
        if (builder) readers.push_back({std::move(builder), index});
    }
    return readers;
}

// One row's values, read before any of them is appended so that a failed
// read leaves no column a row ahead of the others. Whatever is left in them
// is cleared however the read ends.
class row_values {
public:
    explicit row_values(size_t count) : values_(count) {}
    ~row_values()
    {
        for (VARIANT& value : values_) VariantClear(&value);
    }
    row_values(const row_values&) = delete;
    row_values& operator=(const row_values&) = delete;

    VARIANT& operator[](size_t i) { return values_[i]; }

private:
    std::vector<VARIANT> values_; // value-initialised: VT_EMPTY
};

// VariantClear without the call for the values that hold nothing to free
// (numbers, dates, and the strings a builder has moved out) or only a
// reference (the row's geometry).
void clear_value(VARIANT& value)
{
    switch (value.vt) {
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (value.punkVal) value.punkVal->Release();
        value.vt = VT_EMPTY;
        return;
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL: value.vt = VT_EMPTY; return;
    default: VariantClear(&value);
    }
}

// False when the read failed; the thread's error object then says why.
bool read_rows(stelmar::cursor* rows, std::vector<column_reader>& readers)
{
    row_values values(readers.size());
    CComPtr<stelmar::row> row;
    for (;;) {
        // A recycling cursor hands out the same row again, refilled.
        row.Release();
        if (rows->next_row(&row) != S_OK || !row) return true;
        for (size_t i = 0; i < readers.size(); ++i) {
            // The host has left its description of the failure.
            if (FAILED(row->get_value(readers[i].index, &values[i]))) return false;
        }
        for (size_t i = 0; i < readers.size(); ++i) {
            const bool appended = readers[i].builder->append(values[i]);
            clear_value(values[i]);
            if (!appended) {
                set_error_info(u"out of memory");
                return false;
            }
        }
    }
}

// "field 'a' not found", "fields 'a', 'b' not found".
wide_string not_found_text(const std::vector<wide_string>& names)
{
    wide_string text = names.size() == 1 ? u"field " : u"fields ";
    for (size_t i = 0; i < names.size(); ++i) text += (i ? u", '" : u"'") + names[i] + u"'";
    return text + u" not found";
}

} // namespace

std::vector<column_record*> read_cursor_columns(stelmar::cursor* rows, const std::vector<wide_string>& fields,
                                                const sr_spec& sr, bool densify, int geometry_format,
                                                size_t expected_rows)
{
    if (!rows) return {};
    CComPtr<stelmar::fields> collection;
    if (FAILED(rows->get_fields(&collection)) || !collection) return {};
    const spatial_reference_ptr output_sr = output_reference(sr);
    std::vector<wide_string> missing;
    std::vector<column_reader> readers =
        choose_readers(collection, fields, output_sr, densify, geometry_format, missing);
    // Nothing to read: say why when the names are the reason.
    if (readers.empty() && !missing.empty()) {
        set_error_info(not_found_text(missing).c_str());
        return {};
    }
    for (column_reader& reader : readers) reader.builder->reserve(expected_rows);
    if (!read_rows(rows, readers)) return {};

    std::vector<column_record_ptr> records;
    records.reserve(readers.size());
    for (column_reader& reader : readers) records.emplace_back(reader.builder->finish());
    std::vector<column_record*> result;
    result.reserve(records.size());
    for (column_record_ptr& record : records) result.push_back(record.release());
    return result;
}

} // namespace tess
