#include "writing/host_table_writer.h"

#include "entry/boundary.h"
#include "entry/error_channel.h"
#include "writing/make_geometry.h"
#include "writing/writer_fields.h"

#include "stelmar/class_ids.h"
#include "stelmar/feature_class.h"
#include "stelmar/field_checker.h"
#include "stelmar/fields_edit.h"
#include "stelmar/uid.h"
#include "stelmar/workspace.h"
#include "winc/text.h"

#include <cmath>
#include <limits>
#include <utility>

namespace tess {
namespace {

constexpr LONG import_flags = 3;
constexpr char16_t shape_field_name[] = u"Shape";

bool same_object(IUnknown* a, IUnknown* b)
{
    CComPtr<IUnknown> identity_a;
    CComPtr<IUnknown> identity_b;
    if (a) a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity_a));
    if (b) b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity_b));
    return identity_a == identity_b;
}

CComBSTR field_name(stelmar::field* field)
{
    CComBSTR name;
    if (field) field->get_name(&name);
    return name;
}

// What a null stores in a field that takes no null: 0, 0.0 or an empty text
// for the number and text types the writer makes, else null as asked.
CComVariant default_for(stelmar::field* field)
{
    CComVariant value;
    value.vt = VT_NULL;
    VARIANT_BOOL nullable = VARIANT_TRUE;
    LONG type = -1;
    if (!field || FAILED(field->get_nullable(&nullable)) || nullable) return value;
    field->get_type(&type);
    if (type == stelmar::field_type::integer) return CComVariant(0, VT_I4);
    if (type == stelmar::field_type::double_) return CComVariant(0.0);
    if (type == stelmar::field_type::string) return CComVariant(CComBSTR(u""));
    return value;
}

} // namespace

host_table_writer::host_table_writer(CComPtr<stelmar::feature_workspace> feature_workspace,
                                     CComPtr<stelmar::feature_dataset> feature_dataset, CComBSTR name,
                                     bool validate)
    : feature_workspace_(std::move(feature_workspace)), feature_dataset_(std::move(feature_dataset)),
      name_(std::move(name)), validate_(validate), check_(!validate)
{
}

table_writer* host_table_writer::destroy(unsigned flags) noexcept
{
    // What the host throws while the writing is abandoned is reported; the
    // members left are released by the destructor all the same.
    guarded_void([&] { clear(); });
    if (flags & 1) delete this;
    return this;
}

int host_table_writer::add_field(const wide_string& name, const std::string& type, int length) noexcept
{
    return guarded(-1, [&] { return add_field_body(name, type, length); });
}

int host_table_writer::add_field_body(const wide_string& name, const std::string& type, int length)
{
    // Fields are defined before the dataset exists; later ones would have no
    // column in it.
    if (table_) return -1;
    if (!fields_ && (FAILED(fields_.CoCreateInstance(stelmar::clsid::editable_fields)) || !fields_)) return -1;
    const LONG field_type = field_type_of_keyword(type);
    if (field_type < 0) return -1;
    CComPtr<stelmar::field> field;
    if (!make_field(field_type, name, length, field)) return -1;
    // A refused field must not take the index of the one before it.
    if (!add_to_collection(field)) return -1;
    LONG count = 0;
    if (FAILED(fields_->get_field_count(&count)) || count < 1) return -1;
    return static_cast<int>(count - 1);
}

bool host_table_writer::add_to_collection(stelmar::field* field)
{
    CComQIPtr<stelmar::fields_edit> editable(fields_.p);
    return editable && SUCCEEDED(editable->add_field(field));
}

bool host_table_writer::set_geometry_def(LONG geometry_type, bool has_z, bool has_m,
                                         stelmar::spatial_reference* reference)
{
    return guarded(false, [&] {
        if (!fields_ || table_) return false;
        CComPtr<stelmar::field> field;
        if (!make_field(stelmar::field_type::geometry, {}, 0, field)) return false;
        CComPtr<stelmar::geometry_def> definition;
        field->get_geometry_def(&definition);
        CComQIPtr<stelmar::geometry_def_edit> editable(definition.p);
        if (!editable) return false;
        editable->put_has_z(has_z ? VARIANT_TRUE : VARIANT_FALSE);
        editable->put_has_m(has_m ? VARIANT_TRUE : VARIANT_FALSE);
        editable->put_geometry_type(geometry_type);
        editable->put_spatial_reference(reference);
        if (!add_to_collection(field)) return false;

        geometry_type_ = geometry_type;
        has_z_ = has_z;
        has_m_ = has_m;
        spatial_reference_ = reference;
        // Without a factory make_geometry falls back to the point, multipoint,
        // polyline and polygon classes.
        if (!geometry_factory_) geometry_factory_.CoCreateInstance(stelmar::clsid::geometry_factory);
        // Point rows are never simplified or tested.
        if (geometry_type == 1) validate_ = check_ = false;
        return true;
    });
}

bool host_table_writer::create() noexcept
{
    return guarded(false, [&] { return create_body(); });
}

bool host_table_writer::create_body()
{
    if (table_ || !fields_ || !feature_workspace_) return false;

    CComPtr<stelmar::field_checker> checker;
    if (SUCCEEDED(checker.CoCreateInstance(stelmar::clsid::field_checker)) && checker) {
        CComQIPtr<stelmar::workspace> workspace(feature_workspace_.p);
        checker->put_validate_workspace(workspace);
        CComPtr<stelmar::field_check_errors> errors;
        CComPtr<stelmar::fields> fixed;
        if (checker->validate(fields_, &errors, &fixed) != S_OK) return false;
        if (fixed && !same_object(fixed, fields_)) fields_ = fixed;
    }

    CComPtr<stelmar::uid> class_id;
    if (SUCCEEDED(class_id.CoCreateInstance(stelmar::clsid::uid)) && class_id) {
        char16_t text[256];
        const CLSID& kind = geometry_type_ == 0 ? stelmar::clsid::rows_class : stelmar::clsid::features_class;
        if (StringFromGUID2(kind, text, 256) == 0) return false;
        class_id->put_value(CComVariant(text));
    }

    if (!workspace_guard_.holds()) workspace_guard_.take(feature_workspace_);

    CComPtr<stelmar::table> table;
    if (!create_dataset(class_id, table)) return false;
    CComPtr<stelmar::insert_cursor> cursor;
    CComPtr<stelmar::row_buffer> row_buffer;
    if (FAILED(table->insert(VARIANT_TRUE, &cursor)) || !cursor) return false;
    if (FAILED(table->create_row_buffer(&row_buffer)) || !row_buffer) return false;
    CComPtr<stelmar::fields> buffer_fields;
    row_buffer->get_fields(&buffer_fields);

    LONG count = 0;
    fields_->get_field_count(&count);
    std::vector<CComVariant> defaults;
    std::vector<LONG> field_map(static_cast<size_t>(std::max<LONG>(count, 0)));
    defaults.reserve(field_map.size());
    for (LONG i = 0; i < count; ++i) {
        field_map[static_cast<size_t>(i)] = i;
        CComPtr<stelmar::field> own;
        CComPtr<stelmar::field> buffered;
        fields_->get_field(i, &own);
        if (buffer_fields) buffer_fields->get_field(i, &buffered);
        const CComBSTR own_name = field_name(own);
        if (VarBstrCmp(own_name, field_name(buffered), LOCALE_USER_DEFAULT, 0) != VARCMP_EQ && buffer_fields) {
            LONG found = -1;
            if (SUCCEEDED(buffer_fields->find_field(own_name, &found)) && found >= 0 && found != i) {
                field_map[static_cast<size_t>(i)] = found;
                buffered.Release();
                buffer_fields->get_field(found, &buffered);
            }
        }
        // The default is that of the row-buffer field that receives field i.
        defaults.push_back(default_for(buffered));
    }

    cursor_ = std::move(cursor);
    feature_buffer_ = CComQIPtr<stelmar::feature_buffer>(row_buffer.p);
    row_buffer_ = std::move(row_buffer);
    table_ = std::move(table);
    defaults_ = std::move(defaults);
    field_map_ = std::move(field_map);
    return true;
}

bool host_table_writer::create_dataset(stelmar::uid* class_id, CComPtr<stelmar::table>& made)
{
    CComBSTR keyword(u"");
    if (geometry_type_ == 0) {
        return SUCCEEDED(feature_workspace_->create_table(name_, fields_, class_id, nullptr, keyword, &made)) &&
               made;
    }
    CComBSTR shape_field(shape_field_name);
    CComPtr<stelmar::feature_class> feature_class;
    HRESULT created = E_NOINTERFACE;
    if (feature_dataset_) {
        CComQIPtr<stelmar::feature_class_container> container(feature_dataset_.p);
        if (container)
            created = container->create_feature_class(name_, fields_, class_id, nullptr, stelmar::feature_type::simple,
                                                      shape_field, keyword, &feature_class);
    } else {
        created = feature_workspace_->create_feature_class(name_, fields_, class_id, nullptr,
                                                           stelmar::feature_type::simple, shape_field, keyword,
                                                           &feature_class);
    }
    if (FAILED(created) || !feature_class) return false;
    made = CComQIPtr<stelmar::table>(feature_class.p);
    return made != nullptr;
}

bool host_table_writer::set_value(int field, const VARIANT* value) noexcept
{
    return guarded(false, [&] {
        if (!filling() || !value || field < 0 || static_cast<size_t>(field) >= field_map_.size()) return false;
        const LONG target = field_map_[static_cast<size_t>(field)];
        // A null takes the default of the writer's field, not of the mapped one
        // (the two are the same field: the default followed the map).
        const VARIANT& stored = value->vt == VT_NULL ? defaults_[static_cast<size_t>(field)] : *value;
        return SUCCEEDED(row_buffer_->put_value(target, stored));
    });
}

bool host_table_writer::place_shape(stelmar::geometry* shape)
{
    return feature_buffer_ && SUCCEEDED(feature_buffer_->put_shape(shape));
}

bool host_table_writer::insert_point(const std::vector<double>& coordinates) noexcept
{
    return guarded(false, [&] {
        if (!filling() || coordinates.size() == 1) return false;
        return place_point(coordinates);
    });
}

bool host_table_writer::place_point(const std::vector<double>& coordinates)
{
    // A new point per row: a host's row buffer may keep the geometry it is
    // given rather than copy it, so one object refilled for every row could
    // change the rows already buffered.
    CComPtr<stelmar::geometry> shape;
    if (make_geometry(geometry_factory_, geometry_type_, spatial_reference_, has_z_, has_m_, &shape) != S_OK)
        return false;
    if (coordinates.empty()) return place_shape(shape);
    CComQIPtr<stelmar::point> point(shape.p);
    if (!point) return false;
    // x, y, z, m; a short vector has no z or m.
    const auto at = [&](size_t i) {
        return i < coordinates.size() ? coordinates[i] : std::numeric_limits<double>::quiet_NaN();
    };
    point->put_x(at(0));
    point->put_y(at(1));
    if (has_z_) point->put_z(at(2));
    if (has_m_) point->put_m(at(3));
    return place_shape(shape);
}

bool host_table_writer::insert_shape(const std::vector<uint8_t>& shape_buffer) noexcept
{
    return guarded(false, [&] { return insert_shape_body(shape_buffer); });
}

bool host_table_writer::insert_shape_body(const std::vector<uint8_t>& shape_buffer)
{
    if (!filling() || shape_buffer.size() > static_cast<size_t>(std::numeric_limits<LONG>::max())) return false;
    CComPtr<stelmar::geometry> shape;
    if (make_geometry(geometry_factory_, geometry_type_, spatial_reference_, has_z_, has_m_, &shape) != S_OK)
        return false;
    if (!shape_buffer.empty()) {
        // A buffer the host cannot read fails the row rather than storing an
        // empty or partial shape.
        CComQIPtr<stelmar::shape_buffer> importer(shape.p);
        if (!importer || FAILED(importer->import_shape_buffer(import_flags, static_cast<LONG>(shape_buffer.size()),
                                                              shape_buffer.data())))
            return false;
        CComQIPtr<stelmar::topological_operator> topology(shape.p);
        if (topology && validate_) {
            topology->simplify();
        } else if (topology && check_) {
            VARIANT_BOOL simple = VARIANT_TRUE;
            if (SUCCEEDED(topology->get_is_simple(&simple)) && !simple) {
                last_error_ = not_simple_warning;
                check_ = false;
            }
        }
    }
    return place_shape(shape);
}

bool host_table_writer::store_row() noexcept
{
    return guarded(false, [&] {
        if (!filling()) return false;
        VARIANT new_id;
        new_id.vt = VT_EMPTY;
        const bool stored = cursor_->insert_row(row_buffer_, &new_id) == S_OK;
        // The id is a number: only another answer holds anything to free.
        if (new_id.vt != VT_EMPTY && new_id.vt != VT_I4) VariantClear(&new_id);
        return stored;
    });
}

void* host_table_writer::close() noexcept
{
    const bool closed = guarded(false, [&] {
        // Release would write what the cursor still holds, but could not say
        // that it failed: flush first and keep the host's reason.
        wide_string failure;
        if (cursor_ && FAILED(cursor_->flush())) {
            rows_lost_ = true;
            failure = com_error_text();
        }
        feature_buffer_.Release();
        row_buffer_.Release();
        cursor_.Release();
        fields_.Release();
        table_.Release();
        if (FAILED(workspace_guard_.finish()) && !rows_lost_) {
            rows_lost_ = true;
            failure = com_error_text();
        }
        if (rows_lost_) set_error_info(failure.empty() ? nullptr : failure.c_str());
        return true;
    });
    // A host that threw while the rows were being written out may have lost
    // them; the boundary has left its text.
    if (!closed) rows_lost_ = true;
    return nullptr;
}

const std::string* host_table_writer::last_error() noexcept { return &last_error_; }

void host_table_writer::clear()
{
    last_error_.clear();
    last_error_.shrink_to_fit();
    name_.Empty();
    geometry_factory_.Release();
    field_map_.clear();
    defaults_.clear();
    spatial_reference_.Release();
    feature_buffer_.Release();
    row_buffer_.Release();
    table_.Release();
    cursor_.Release();
    workspace_guard_.release();
    feature_dataset_.Release();
    feature_workspace_.Release();
    fields_.Release();
}

} // namespace tess
