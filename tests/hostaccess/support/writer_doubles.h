// Doubles of the host's writing roles for the table writer and the container
// steps: schema objects, field checker, UID, workspaces and their factories,
// the created dataset with its insert cursor and row buffer, geometries and
// name objects. Each records what it was asked; calls whose order matters
// also go to one process-wide log (writer_log). The fixture registers the
// classes for the process, so the code under test creates them as it creates
// the host's, and can make any of them unavailable.
#pragma once

#include "dataset_doubles.h"

#include "stelmar/class_ids.h"
#include "stelmar/feature_class.h"
#include "stelmar/feature_dataset.h"
#include "stelmar/feature_workspace.h"
#include "stelmar/field_checker.h"
#include "stelmar/fields.h"
#include "stelmar/fields_edit.h"
#include "stelmar/geometry.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/insert_cursor.h"
#include "stelmar/names.h"
#include "stelmar/property_set.h"
#include "stelmar/row_buffer.h"
#include "stelmar/table.h"
#include "stelmar/uid.h"
#include "stelmar/workspace.h"
#include "stelmar/workspace_edit.h"
#include "stelmar/workspace_factory.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess::testing {

// A function-local static shared by every double in the process; writer_double_test::SetUp clears
// it, and otherwise it keeps growing across tests.
inline std::vector<std::string>& writer_log()
{
    static std::vector<std::string> log;
    return log;
}
// Returns `result` so a method can log and answer in one statement, for example return
// note("flush").
inline HRESULT note(std::string call, HRESULT result = S_OK)
{
    writer_log().push_back(std::move(call));
    return result;
}

inline std::string number_text(double value)
{
    // NaN is spelled out because %g may print it with a sign, such as "-nan".
    if (std::isnan(value)) return "nan";
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// I4:3, R8:1.5, BSTR:text, BSTR:(null), NULL, VT:<n>.
inline std::string describe_value(const VARIANT& v)
{
    switch (v.vt) {
    case VT_NULL: return "NULL";
    case VT_EMPTY: return "EMPTY";
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_R8: return "R8:" + number_text(v.dblVal);
    case VT_DATE: return "DATE:" + number_text(v.date);
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_BSTR: return v.bstrVal ? "BSTR:" + utf8(v.bstrVal) : "BSTR:(null)";
    default: return "VT:" + std::to_string(v.vt);
    }
}

// Puts a failure HRESULT's description into the thread's error object, as
// the host does.
inline HRESULT host_failure(HRESULT hr, const char16_t* text)
{
    // Creates an error object, gives it the description and makes it the thread's current one, so
    // a caller's GetErrorInfo finds the text. The HRESULT comes back unchanged.
    CComPtr<ICreateErrorInfo> created;
    CreateErrorInfo(&created);
    created->SetDescription(CComBSTR(text));
    CComQIPtr<IErrorInfo> info(static_cast<IUnknown*>(created.p));
    SetErrorInfo(0, info);
    return hr;
}

// ---- schema

class recorded_geometry_def final : public fake_com<stelmar::geometry_def_edit, stelmar::geometry_def> {
public:
    HRESULT put_geometry_type(LONG t) override { type = t; return S_OK; }
    HRESULT put_has_z(VARIANT_BOOL z) override { has_z = z; return S_OK; }
    HRESULT put_has_m(VARIANT_BOOL m) override { has_m = m; return S_OK; }
    HRESULT put_spatial_reference(stelmar::spatial_reference* sr) override { reference = sr; return S_OK; }
    HRESULT get_geometry_type(LONG* t) override { *t = type; return S_OK; }
    HRESULT get_has_z(VARIANT_BOOL* z) override { *z = has_z; return S_OK; }
    HRESULT get_has_m(VARIANT_BOOL* m) override { *m = has_m; return S_OK; }
    // S_FALSE with nothing handed out while no spatial reference was put.
    HRESULT get_spatial_reference(stelmar::spatial_reference** sr) override { return hand_out(reference, sr, S_FALSE); }

    LONG type = 0;
    VARIANT_BOOL has_z = 7, has_m = 7; // neither true nor false: never put
    CComPtr<stelmar::spatial_reference> reference;
};

class recorded_field final : public fake_com<stelmar::field_edit, stelmar::field> {
public:
    // A field made through the class registration starts as type 4, nullable, with length -1.
    recorded_field() = default;
    recorded_field(LONG type, std::u16string name, bool nullable = true)
        : type(type), name(std::move(name)), nullable(nullable ? VARIANT_TRUE : VARIANT_FALSE)
    {
    }

    HRESULT put_type(LONG t) override { type = t; return S_OK; }
    HRESULT put_name(BSTR n) override
    {
        name = n ? std::u16string(n, SysStringLen(n)) : u"";
        return S_OK;
    }
    HRESULT put_nullable(VARIANT_BOOL n) override { nullable = n; return S_OK; }
    HRESULT put_length(LONG l) override
    {
        length = l;
        return S_OK;
    }
    HRESULT put_geometry_def(stelmar::geometry_def* d) override
    {
        definition = d;
        return S_OK;
    }
    HRESULT get_name(BSTR* n) override
    {
        *n = copy_bstr(name);
        return S_OK;
    }
    HRESULT get_type(LONG* t) override { *t = type; return S_OK; }
    // A length never put reads as 0 through the interface; only text() shows the -1.
    HRESULT get_length(LONG* l) override { *l = length < 0 ? 0 : length; return S_OK; }
    HRESULT get_nullable(VARIANT_BOOL* n) override { *n = nullable; return S_OK; }
    HRESULT get_geometry_def(stelmar::geometry_def** d) override { return hand_out(definition, d, S_FALSE); }

    // "name type nullable length", the length -1 when never put.
    std::string text() const
    {
        // For example, a field named Area of type 4, nullable, never given a length gives "Area 4
        // null -1".
        return winc::utf16_to_utf8(name) + " " + std::to_string(type) + " " + (nullable ? "null" : "not-null") + " " +
               std::to_string(length);
    }

    LONG type = 4;
    std::u16string name;
    VARIANT_BOOL nullable = VARIANT_TRUE;
    LONG length = -1;
    CComPtr<stelmar::geometry_def> definition;
};

class recorded_fields final : public fake_com<stelmar::fields_edit, stelmar::fields> {
public:
    HRESULT add_field(stelmar::field* item) override
    {
        if (!item) return E_POINTER;
        // For example, with refuse_add_at 2 the first two adds succeed and the third is refused
        // and logged. The count stays at 2, so every later add is refused as well.
        if (static_cast<int>(items.size()) == refuse_add_at) return note("add_field refused", E_INVALIDARG);
        items.emplace_back(item);
        return S_OK;
    }
    HRESULT delete_field(LONG) override { return E_NOTIMPL; }
    HRESULT get_field_count(LONG* count) override
    {
        *count = static_cast<LONG>(items.size());
        return S_OK;
    }
    HRESULT get_field(LONG index, stelmar::field** item) override
    {
        *item = nullptr;
        if (index < 0 || index >= static_cast<LONG>(items.size())) return E_INVALIDARG;
        // CopyTo adds a reference for the caller.
        items[static_cast<size_t>(index)].CopyTo(item);
        return S_OK;
    }
    HRESULT find_field(BSTR name, LONG* index) override
    {
        *index = -1;
        // Names are compared after lower-casing ASCII letters only; the first match wins, and no
        // match leaves -1 with S_OK.
        const std::string wanted = lower(utf8(name));
        for (size_t i = 0; i < items.size(); ++i) {
            CComBSTR n;
            items[i]->get_name(&n);
            if (lower(utf8(n)) == wanted) {
                *index = static_cast<LONG>(i);
                break;
            }
        }
        return S_OK;
    }

    // Every field's recorded_field::text().
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        // Every item must be a recorded_field; the static_cast is not checked.
        for (const auto& item : items) out.push_back(static_cast<recorded_field*>(item.p)->text());
        return out;
    }
    recorded_field& at(size_t i) const { return *static_cast<recorded_field*>(items.at(i).p); }
    void add(std::u16string name, LONG type, bool nullable = true)
    {
        // Puts the field straight into items, so neither the null check nor refuse_add_at applies.
        auto field = make<recorded_field>(type, std::move(name), nullable);
        items.emplace_back(static_cast<stelmar::field*>(field.p));
    }

    std::vector<CComPtr<stelmar::field>> items;
    int refuse_add_at = -1;

private:
    static std::string lower(std::string s)
    {
        // Only A to Z change; bytes of non-ASCII UTF-8 pass through as they are.
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }
};

class recorded_checker final : public fake_com<stelmar::field_checker> {
public:
    HRESULT put_validate_workspace(IUnknown* workspace) override
    {
        checked_against = workspace;
        // Logged so a test can check the workspace was set before validation.
        return note("checker workspace");
    }
    HRESULT validate(stelmar::fields* input, stelmar::field_check_errors** errors, stelmar::fields** fixed) override
    {
        note("checker validate");
        checked = input;
        // Both outputs are cleared first, so a failing answer leaves them null. The errors output
        // is never filled.
        if (errors) *errors = nullptr;
        if (fixed) *fixed = nullptr;
        if (answer != S_OK) return answer;
        if (fixed) {
            // The test's corrected fields win; without them the input itself comes back with one
            // more reference.
            if (corrected) corrected.CopyTo(fixed);
            else if (input) (*fixed = input)->AddRef();
        }
        return S_OK;
    }

    HRESULT answer = S_OK;
    CComPtr<IUnknown> checked_against;
    CComPtr<stelmar::fields> checked;
    CComPtr<stelmar::fields> corrected;
};

class recorded_uid final : public fake_com<stelmar::uid> {
public:
    HRESULT put_value(VARIANT v) override
    {
        // Keeps only the describe_value text, for example BSTR: followed by the text put;
        // get_value cannot read it back.
        value = describe_value(v);
        return S_OK;
    }
    HRESULT get_value(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_guid(GUID*) override { return E_NOTIMPL; }
    std::string value = "(never put)";
};

// ---- geometry

class recorded_geometry final : public fake_com<stelmar::geometry, stelmar::z_aware, stelmar::m_aware, stelmar::point,
                                                stelmar::shape_buffer, stelmar::topological_operator> {
public:
    // One object answers every geometry role. `content` holds a text of whatever was set last, and
    // text() adds the awareness flags.
    explicit recorded_geometry(LONG type) : type(type) {}

    HRESULT get_geometry_type(LONG* t) override { *t = type; return S_OK; }
    // Empty exactly while content is empty, so putting any point coordinate makes the geometry
    // non-empty.
    HRESULT get_is_empty(VARIANT_BOOL* e) override { *e = content.empty() ? VARIANT_TRUE : VARIANT_FALSE; return S_OK; }
    HRESULT set_empty() override { content.clear(); return S_OK; }
    HRESULT put_spatial_reference(stelmar::spatial_reference* sr) override { reference = sr; return S_OK; }
    HRESULT get_spatial_reference(stelmar::spatial_reference** sr) override { return hand_out(reference, sr, S_FALSE); }
    HRESULT project(stelmar::spatial_reference*) override { return E_NOTIMPL; }
    HRESULT get_z_aware(VARIANT_BOOL* a) override { *a = z_aware; return S_OK; }
    HRESULT put_z_aware(VARIANT_BOOL a) override { z_aware = a; return S_OK; }
    HRESULT get_m_aware(VARIANT_BOOL* a) override { *a = m_aware; return S_OK; }
    HRESULT put_m_aware(VARIANT_BOOL a) override { m_aware = a; return S_OK; }
    HRESULT get_x(double* v) override { *v = x; return S_OK; }
    HRESULT get_y(double* v) override { *v = y; return S_OK; }
    HRESULT get_z(double* v) override { *v = z; return S_OK; }
    HRESULT get_m(double* v) override { *v = m; return S_OK; }
    HRESULT put_x(double v) override { x = v; return point_put(); }
    HRESULT put_y(double v) override { y = v; return point_put(); }
    HRESULT put_z(double v) override { z = v; return point_put(); }
    HRESULT put_m(double v) override { m = v; return point_put(); }
    HRESULT put_coords(double a, double b) override { x = a; y = b; return point_put(); }
    HRESULT query_coords(double* a, double* b) override { *a = x; *b = y; return S_OK; }
    HRESULT get_shape_buffer_size(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT export_shape_buffer(LONG, LONG*, BYTE*) override { return E_NOTIMPL; }
    HRESULT import_shape_buffer(LONG flags, LONG count, const BYTE* bytes) override
    {
        // A failing import leaves the earlier content as it was.
        if (FAILED(import_answer)) return import_answer;
        content = "shape" + std::to_string(flags) + "(";
        // Bytes are printed in decimal; flags 3 with bytes 1 and 2 give "shape3(1 2)".
        for (LONG i = 0; i < count; ++i) content += (i ? " " : "") + std::to_string(bytes[i]);
        content += ")";
        return S_OK;
    }
    HRESULT get_is_simple(VARIANT_BOOL* s) override
    {
        note("is_simple");
        *s = simple ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT simplify() override
    {
        // Appends to the text and logs, so a test sees both that and when simplification happened.
        content += " simplified";
        return note("simplify");
    }

    // "point(x y z m)", "shape3(1 2)", "empty", with " Z"/" M" awareness.
    std::string text() const
    {
        std::string out = content.empty() ? "empty" : content;
        if (z_aware == VARIANT_TRUE) out += " Z";
        if (m_aware == VARIANT_TRUE) out += " M";
        return out;
    }

    LONG type;
    std::string content;
    // Coordinates never put print as nan in the point text.
    double x = NAN, y = NAN, z = NAN, m = NAN;
    VARIANT_BOOL z_aware = VARIANT_FALSE, m_aware = VARIANT_FALSE;
    CComPtr<stelmar::spatial_reference> reference;
    HRESULT import_answer = S_OK;
    bool simple = true;

private:
    HRESULT point_put()
    {
        // Every coordinate put rewrites the whole text; put_coords(1, 2) alone gives "point(1 2
        // nan nan)".
        content = "point(" + number_text(x) + " " + number_text(y) + " " + number_text(z) + " " + number_text(m) + ")";
        return S_OK;
    }
};

// Makes a new recorded_geometry per call; `simple` and `import_answer` go to
// every geometry it makes.
class recorded_geometry_factory final : public fake_com<stelmar::geometry_factory> {
public:
    HRESULT create_geometry(LONG type, stelmar::geometry** made) override
    {
        *made = nullptr;
        // The throw is checked before `answer`, so it wins when both are set.
        if (throws) throw std::runtime_error("the host threw in create_geometry");
        if (answer != S_OK) return answer;
        auto geometry = make<recorded_geometry>(type);
        geometry->simple = simple;
        geometry->import_answer = import_answer;
        // Kept here so a test can inspect geometries after the code under test let them go.
        made_geometries.push_back(geometry);
        return give(geometry, made);
    }

    HRESULT answer = S_OK;
    // A host that throws a C++ exception rather than failing.
    bool throws = false;
    bool simple = true;
    HRESULT import_answer = S_OK;
    std::vector<fake_ptr<recorded_geometry>> made_geometries;
};

// ---- the created dataset

class recorded_row_buffer final : public fake_com<stelmar::row_buffer, stelmar::feature_buffer> {
public:
    // Without a schema the call fails with E_FAIL.
    HRESULT get_fields(stelmar::fields** collection) override { return hand_out(schema, collection, E_FAIL); }
    HRESULT put_value(LONG index, VARIANT value) override
    {
        // Only the one index refuse_index is refused; each other put overwrites any earlier value
        // at its index.
        if (index == refuse_index) return host_failure(E_INVALIDARG, u"value refused by the host");
        values[index] = describe_value(value);
        return S_OK;
    }
    HRESULT put_shape(stelmar::geometry* geometry) override
    {
        if (refuse_shapes) return host_failure(E_INVALIDARG, u"shape refused by the host");
        // The geometry must be a recorded_geometry. Its text is taken now, so later changes to the
        // geometry show only through held_shape.
        shape = geometry ? static_cast<recorded_geometry*>(geometry)->text() : "(none)";
        held_shape = geometry;
        return S_OK;
    }

    CComPtr<stelmar::fields> schema;
    // The geometry itself, as a host that keeps the object rather than a
    // copy of it would hold it.
    CComPtr<stelmar::geometry> held_shape;
    std::map<LONG, std::string> values;
    std::string shape = "(none)";
    LONG refuse_index = -1;
    bool refuse_shapes = false;
};

struct stored_row {
    std::map<LONG, std::string> values;
    std::string shape;
    // The object the row buffer was given, kept as the row's own.
    CComPtr<stelmar::geometry> held_shape;
};

// Stores rows into a list the table keeps, so that they can be read after
// the writer let the cursor go; the table's pointer to it is cleared then.
class recorded_cursor final : public fake_com<stelmar::insert_cursor> {
public:
    // `rows` is shared with the table, so rows outlive the cursor. `slot` is the table's cursor
    // field, and the cursor clears it when it goes.
    recorded_cursor(std::shared_ptr<std::vector<stored_row>> rows, recorded_cursor** slot)
        : rows(std::move(rows)), slot_(slot)
    {
    }
    ~recorded_cursor() override
    {
        note("cursor released");
        // Cleared only while the slot still names this cursor, so releasing an older cursor does
        // not forget a newer one.
        if (*slot_ == this) *slot_ = nullptr;
    }
    HRESULT insert_row(stelmar::row_buffer* buffer, VARIANT* new_id) override
    {
        if (answer != S_OK) return answer;
        // The buffer must be a recorded_row_buffer; the static_cast is not checked.
        auto* row = static_cast<recorded_row_buffer*>(buffer);
        rows->push_back({row->values, row->shape, row->held_shape});
        if (new_id) {
            new_id->vt = VT_I4;
            // The new id is the row count across all cursors of this table, starting at 1; the
            // third row stored gets 3.
            new_id->lVal = static_cast<LONG>(rows->size());
        }
        return S_OK;
    }
    HRESULT flush() override
    {
        // A failing flush logs the same entry as a successful one and sets the error text.
        if (FAILED(flush_answer)) return note("flush", host_failure(flush_answer, u"disk full while committing"));
        return note("flush");
    }

    HRESULT answer = S_OK;
    HRESULT flush_answer = S_OK;
    std::shared_ptr<std::vector<stored_row>> rows;

private:
    recorded_cursor** slot_;
};

// The dataset a creation gives: it answers as a table and a feature class
// only, and keeps the rows inserted through its cursors.
class recorded_table final : public fake_table_base<> {
public:
    // The table answers queries for the table and feature class interfaces only.
    recorded_table() { answer_only<stelmar::table, stelmar::feature_class>(); }
    HRESULT insert(VARIANT_BOOL buffered, stelmar::insert_cursor** rows) override
    {
        *rows = nullptr;
        // The flag is logged as its number, so VARIANT_TRUE shows as buffered=-1.
        note(std::string("insert buffered=") + std::to_string(buffered));
        if (insert_answer != S_OK) return insert_answer;
        auto made = make<recorded_cursor>(stored, &cursor);
        // Each insert makes a new cursor, and `cursor` then names the newest one.
        cursor = made.p;
        return give(made, rows);
    }
    HRESULT create_row_buffer(stelmar::row_buffer** buffer) override
    {
        *buffer = nullptr;
        if (buffer_answer != S_OK) return buffer_answer;
        // Each call makes a new buffer; row_buffer keeps only the latest.
        row_buffer = make<recorded_row_buffer>();
        row_buffer->schema = buffer_schema ? buffer_schema : fields;
        return give(row_buffer, buffer);
    }

    // The row buffer's fields, when they differ from `fields`.
    CComPtr<stelmar::fields> buffer_schema;
    HRESULT insert_answer = S_OK;
    HRESULT buffer_answer = S_OK;
    // The cursor while someone holds it.
    recorded_cursor* cursor = nullptr;
    std::shared_ptr<std::vector<stored_row>> stored = std::make_shared<std::vector<stored_row>>();
    fake_ptr<recorded_row_buffer> row_buffer;
};

// What create_table or create_feature_class was given.
struct creation_request {
    std::string via; // "workspace table", "workspace feature class", "feature dataset"
    std::string name;
    CComPtr<stelmar::fields> fields;
    std::string class_id;
    bool extension_class_id = false;
    LONG feature_type = -1;
    std::string shape_field;
    std::string keyword;
};

class recorded_store;

class recorded_feature_dataset final : public fake_com<stelmar::feature_dataset, stelmar::feature_class_container> {
public:
    // Keeps a plain pointer; the store must outlive the dataset.
    explicit recorded_feature_dataset(recorded_store* store) : store(store) {}
    HRESULT get_subsets(stelmar::enum_dataset** subsets) override
    {
        *subsets = nullptr;
        return E_NOTIMPL;
    }
    HRESULT create_feature_class(BSTR name, stelmar::fields* fields, stelmar::uid* class_id, stelmar::uid* ext,
                                 LONG feature_type, BSTR shape_field, BSTR keyword,
                                 stelmar::feature_class** made) override;
    // Feature class creations go to the store, so requests from the workspace and from a dataset
    // land in one list, told apart by `via`.
    recorded_store* store;
    CComPtr<stelmar::spatial_reference> reference;
};

// A non-null id must be a recorded_uid.
inline std::string uid_text(stelmar::uid* id) { return id ? static_cast<recorded_uid*>(id)->value : "(none)"; }
// Quotes keep an empty text ('') apart from a null one.
inline std::string text_or_null(BSTR text) { return text ? "'" + utf8(text) + "'" : "(null)"; }

// A geodatabase workspace: it creates datasets, feature datasets, and keeps
// the writing session's edit and setting interfaces.
class recorded_store final : public fake_com<stelmar::workspace, stelmar::feature_workspace, stelmar::workspace_edit,
                                             stelmar::workspace_setting> {
public:
    // workspace
    HRESULT get_dataset_names(LONG, stelmar::enum_dataset_name** names) override
    {
        *names = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_path_name(BSTR* path) override
    {
        *path = copy_bstr(u"/data/store.gdb");
        return S_OK;
    }
    HRESULT get_workspace_type(LONG* type) override
    {
        *type = stelmar::workspace_type::geodatabase;
        return S_OK;
    }

    // feature_workspace
    HRESULT open_feature_dataset(BSTR name, stelmar::feature_dataset** opened) override
    {
        *opened = nullptr;
        note("open_feature_dataset " + utf8(name));
        // Names are matched exactly, case included. The open is logged before the lookup, so
        // failed opens appear too.
        const auto found = feature_datasets.find(utf8(name));
        if (found == feature_datasets.end())
            return host_failure(HRESULT_FROM_WIN32(1168) /* ERROR_NOT_FOUND */, u"no such feature dataset");
        found->second.CopyTo(opened);
        return S_OK;
    }
    HRESULT create_feature_dataset(BSTR name, stelmar::spatial_reference* reference,
                                   stelmar::feature_dataset** made) override
    {
        *made = nullptr;
        note("create_feature_dataset " + utf8(name));
        if (create_dataset_answer != S_OK) return create_dataset_answer;
        auto dataset = make<recorded_feature_dataset>(this);
        dataset->reference = reference;
        // A second dataset of the same name replaces the first in the map.
        feature_datasets[utf8(name)] = dataset;
        return give(dataset, made);
    }
    HRESULT create_table(BSTR name, stelmar::fields* fields, stelmar::uid* class_id, stelmar::uid* ext, BSTR keyword,
                         stelmar::table** made) override
    {
        // The request is recorded before create_answer is checked, so a refused creation is still
        // visible. Tables get feature type -1 and shape field "".
        requests.push_back({"workspace table", utf8(name), fields, uid_text(class_id), ext != nullptr, -1, "",
                            text_or_null(keyword)});
        *made = nullptr;
        if (create_answer != S_OK) return host_failure(create_answer, u"table refused by the host");
        // Every creation returns the same `created` table, so settings a test gives it hold for
        // whichever call comes.
        auto table = made_table(fields);
        return table->QueryInterface(winc::iid_of<stelmar::table>(), reinterpret_cast<void**>(made));
    }
    HRESULT create_feature_class(BSTR name, stelmar::fields* fields, stelmar::uid* class_id, stelmar::uid* ext,
                                 LONG feature_type, BSTR shape_field, BSTR keyword,
                                 stelmar::feature_class** made) override
    {
        return feature_class_request("workspace feature class", name, fields, class_id, ext, feature_type, shape_field,
                                     keyword, made);
    }

    HRESULT feature_class_request(const char* via, BSTR name, stelmar::fields* fields, stelmar::uid* class_id,
                                  stelmar::uid* ext, LONG feature_type, BSTR shape_field, BSTR keyword,
                                  stelmar::feature_class** made)
    {
        requests.push_back({via, utf8(name), fields, uid_text(class_id), ext != nullptr, feature_type,
                            text_or_null(shape_field), text_or_null(keyword)});
        *made = nullptr;
        if (create_answer != S_OK) return host_failure(create_answer, u"feature class refused by the host");
        auto table = made_table(fields);
        return table->QueryInterface(winc::iid_of<stelmar::feature_class>(), reinterpret_cast<void**>(made));
    }

    // workspace_edit
    HRESULT finish_writing() override
    {
        // The throw is checked first, so it overrides finish_answer.
        if (edit_throws) throw std::runtime_error("the host threw in finish_writing");
        if (FAILED(finish_answer)) return note("finish_writing", host_failure(finish_answer, u"sync failed"));
        return note("finish_writing");
    }
    HRESULT abandon_writing() override
    {
        if (edit_throws) throw std::runtime_error("the host threw in abandon_writing");
        return note("abandon_writing");
    }

    // workspace_setting
    HRESULT get_rows_per_commit(LONG* rows) override
    {
        // Reading is logged as well, so a test can check the read came before the put.
        note("get_rows_per_commit");
        *rows = rows_per_commit;
        return S_OK;
    }
    HRESULT put_rows_per_commit(LONG rows) override
    {
        rows_per_commit = rows;
        return note("put_rows_per_commit " + std::to_string(rows));
    }

    recorded_table& table() { return *created; }

    std::vector<creation_request> requests;
    std::map<std::string, CComPtr<stelmar::feature_dataset>> feature_datasets;
    HRESULT create_answer = S_OK;
    HRESULT create_dataset_answer = S_OK;
    HRESULT finish_answer = S_OK;
    // Both closing operations throw a C++ exception, as a host might.
    bool edit_throws = false;
    LONG rows_per_commit = 1000;
    // The dataset the next creation gives: its settings come from here.
    fake_ptr<recorded_table> created = make<recorded_table>();

private:
    recorded_table* made_table(stelmar::fields* fields)
    {
        // Fields a test set before the creation, or those of the first creation, are kept; later
        // creations do not replace them.
        if (!created->fields) created->fields = fields;
        return created;
    }
};

inline HRESULT recorded_feature_dataset::create_feature_class(BSTR name, stelmar::fields* fields,
                                                              stelmar::uid* class_id, stelmar::uid* ext,
                                                              LONG feature_type, BSTR shape_field, BSTR keyword,
                                                              stelmar::feature_class** made)
{
    return store->feature_class_request("feature dataset", name, fields, class_id, ext, feature_type, shape_field,
                                        keyword, made);
}

// ---- containers

class recorded_property_set final : public fake_com<stelmar::property_set> {
public:
    HRESULT set_property(BSTR name, VARIANT value) override
    {
        // A second set of the same name overwrites the first.
        values[utf8(name)] = describe_value(value);
        return S_OK;
    }
    HRESULT get_property(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT remove_property(BSTR) override { return E_NOTIMPL; }
    HRESULT get_count(LONG* count) override
    {
        *count = static_cast<LONG>(values.size());
        return S_OK;
    }
    HRESULT get_all_properties(VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    std::map<std::string, std::string> values;
};

class recorded_workspace_factory final : public fake_com<stelmar::workspace_factory> {
public:
    struct creation {
        std::string parent, name, properties;
        // Equality and PrintTo let tests compare creations with EXPECT_EQ and get readable failure
        // messages.
        bool operator==(const creation&) const = default;
        friend void PrintTo(const creation& c, std::ostream* os)
        {
            *os << "{" << c.parent << ", " << c.name << ", " << c.properties << "}";
        }
    };

    HRESULT create(BSTR parent, BSTR name, stelmar::property_set* properties, HWND window,
                   stelmar::workspace_name** made) override
    {
        // Properties are joined as key=value in key order with no separator, so A=I4:1 and
        // B=BSTR:x give "A=I4:1B=BSTR:x". A null set gives "(none)", and a non-null one must be a
        // recorded_property_set.
        std::string settings = properties ? "" : "(none)";
        if (properties)
            for (const auto& [key, value] : static_cast<recorded_property_set*>(properties)->values)
                settings += key + "=" + value;
        // The call is recorded before any check. A non-zero window gives E_INVALIDARG with no
        // error text, and `made` is never filled.
        creations.push_back({utf8(parent), utf8(name), settings});
        if (made) *made = nullptr;
        if (window != 0) return E_INVALIDARG;
        return create_answer == S_OK ? S_OK : host_failure(create_answer, u"the factory refused");
    }
    HRESULT open_from_file(BSTR path, HWND, stelmar::workspace** opened) override
    {
        opened_paths.push_back(utf8(path));
        *opened = nullptr;
        // A failing open_answer comes back as it is; without a store the open fails with E_FAIL.
        // Every path opens the same store.
        if (open_answer != S_OK || !store) return open_answer == S_OK ? E_FAIL : open_answer;
        return store->QueryInterface(winc::iid_of<stelmar::workspace>(), reinterpret_cast<void**>(opened));
    }

    std::vector<creation> creations;
    std::vector<std::string> opened_paths;
    HRESULT create_answer = S_OK;
    HRESULT open_answer = S_OK;
    fake_ptr<recorded_store> store;
};

// ---- names (create_table)

class recorded_name final : public fake_com<stelmar::dataset_name, stelmar::dataset_workspace_name,
                                            stelmar::feature_class_name, stelmar::openable_name,
                                            stelmar::workspace_name> {
public:
    // One object plays every name role. An empty text gives a null name here, while get_path_name
    // still hands out a copy.
    HRESULT get_name(BSTR* name) override
    {
        *name = text.empty() ? nullptr : copy_bstr(text);
        return S_OK;
    }
    HRESULT get_type(LONG* type) override
    {
        *type = 0;
        return S_OK;
    }
    HRESULT get_workspace_name(stelmar::workspace_name** name) override
    {
        *name = nullptr;
        // A missing workspace fails, while a missing feature dataset answers S_FALSE.
        if (!workspace) return E_FAIL;
        return workspace->QueryInterface(winc::iid_of<stelmar::workspace_name>(), reinterpret_cast<void**>(name));
    }
    HRESULT get_feature_dataset_name(stelmar::dataset_name** name) override
    {
        *name = nullptr;
        if (!feature_dataset) return S_FALSE;
        return feature_dataset->QueryInterface(winc::iid_of<stelmar::dataset_name>(), reinterpret_cast<void**>(name));
    }
    HRESULT open(IUnknown** object) override
    {
        *object = nullptr;
        // Fails with error text when the test gave nothing to open.
        if (!opens) return host_failure(E_FAIL, u"nothing to open");
        opens.CopyTo(object);
        return S_OK;
    }
    HRESULT get_path_name(BSTR* path) override
    {
        *path = copy_bstr(text);
        return S_OK;
    }
    HRESULT get_workspace_type(LONG* type) override
    {
        *type = stelmar::workspace_type::geodatabase;
        return S_OK;
    }

    std::u16string text;
    fake_ptr<recorded_name> workspace;
    fake_ptr<recorded_name> feature_dataset;
    CComPtr<IUnknown> opens;
};

class recorded_utilities final : public quiet_utilities {
public:
    HRESULT make_feature_class_name(BSTR path, stelmar::dataset_name** name) override
    {
        return make_name("feature class " + utf8(path), name);
    }
    HRESULT make_table_name(BSTR path, stelmar::dataset_name** name) override
    {
        return make_name("table " + utf8(path), name);
    }

    std::vector<std::string> asked;
    fake_ptr<recorded_name> name;
    HRESULT answer = S_OK;

private:
    HRESULT make_name(std::string request, stelmar::dataset_name** out)
    {
        // Each request is recorded with its kind before any check. A failing answer is returned;
        // with no name set the call answers S_FALSE with a null out. Both kinds get the same name
        // object.
        asked.push_back(std::move(request));
        *out = nullptr;
        if (answer != S_OK || !name) return answer == S_OK ? S_FALSE : answer;
        return name->QueryInterface(winc::iid_of<stelmar::dataset_name>(), reinterpret_cast<void**>(out));
    }
};

// ---- spatial references

// Knows every positive code; texts it does not read.
class recorded_reference_factory final : public fake_com<stelmar::spatial_reference_factory> {
public:
    HRESULT create_from_factory_code(LONG code, stelmar::spatial_reference** reference) override
    {
        *reference = nullptr;
        // Zero and negative codes are refused. Each positive code gets a new reference carrying
        // that code and the same text.
        if (code <= 0) return E_INVALIDARG;
        return give(make<fake_spatial_reference>(code, u"PROJCS[\"code\"]"), reference);
    }
    HRESULT create_from_text(BSTR, LONG* chars_read, stelmar::spatial_reference** reference) override
    {
        if (chars_read) *chars_read = 0;
        *reference = nullptr;
        return E_INVALIDARG;
    }
    HRESULT find_predefined(BSTR, stelmar::predefined_entry** entry) override
    {
        *entry = nullptr;
        return S_FALSE;
    }
};

// ---- class registrations

// A class object whose instances `make` gives; "unavailable" makes creation
// fail as for an unregistered class.
class recorded_class final : public fake_com<IClassFactory> {
public:
    explicit recorded_class(std::function<CComPtr<IUnknown>()> make) : make_(std::move(make)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        *object = nullptr;
        // Aggregation is refused before availability is checked.
        if (outer) return CLASS_E_NOAGGREGATION;
        if (unavailable) return REGDB_E_CLASSNOTREG;
        CComPtr<IUnknown> made = make_();
        // make_ runs once per creation, and a null result reads as E_OUTOFMEMORY. The query fails
        // when the object lacks the interface asked for.
        return made ? made->QueryInterface(riid, object) : E_OUTOFMEMORY;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    bool unavailable = false;

private:
    std::function<CComPtr<IUnknown>()> make_;
};

// Compares the IUnknown pointers each object answers, as COM identity requires. Two nulls count as
// the same; a null and an object do not.
inline bool same_identity(IUnknown* a, IUnknown* b)
{
    CComPtr<IUnknown> ia, ib;
    if (a) a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ia));
    if (b) b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ib));
    return ia.p == ib.p;
}

template <class T>
CComPtr<IUnknown> as_unknown(const fake_ptr<T>& object)
{
    return CComPtr<IUnknown>(object.p->unknown());
}

// A COM apartment and every writing role registered with doubles for the
// fixture's life. Objects made per creation are kept in the lists below.
class writer_double_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is cleared first, so each test's log starts empty.
        writer_log().clear();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Some classes make a new object on every creation and keep it here for the test: fields
        // collections, UIDs and property sets. The checker, geometry factory, workspace factories
        // and utilities hand out the fixture's one object every time.
        add(stelmar::clsid::editable_fields, [this] {
            auto made = make<recorded_fields>();
            // Copied when the collection is made, so refuse_add_at must be set before the code
            // under test creates its fields.
            made->refuse_add_at = refuse_add_at;
            collections.push_back(made);
            return as_unknown(made);
        });
        add(stelmar::clsid::editable_field, [] { return as_unknown(make<recorded_field>()); });
        add(stelmar::clsid::editable_geometry_def, [] { return as_unknown(make<recorded_geometry_def>()); });
        add(stelmar::clsid::field_checker, [this] { return as_unknown(checker); });
        add(stelmar::clsid::uid, [this] {
            auto made = make<recorded_uid>();
            uids.push_back(made);
            return as_unknown(made);
        });
        add(stelmar::clsid::geometry_factory, [this] { return as_unknown(geometry_factory); });
        add(stelmar::clsid::property_set, [this] {
            auto made = make<recorded_property_set>();
            property_sets.push_back(made);
            return as_unknown(made);
        });
        add(stelmar::clsid::file_gdb_workspace_factory, [this] { return as_unknown(gdb_factory); });
        add(stelmar::clsid::sqlite_workspace_factory, [this] { return as_unknown(sqlite_factory); });
        add(stelmar::clsid::geoprocessing_utilities, [this] { return as_unknown(utilities); });
        add(stelmar::clsid::spatial_reference_factory, [] { return as_unknown(make<recorded_reference_factory>()); });
        add(stelmar::clsid::unknown_coordinate_system,
            [] { return as_unknown(make<fake_spatial_reference>(0, u"")); });
        // Opening through the file geodatabase factory gives the fixture's store. The SQLite
        // factory has no store, so its opens fail with E_FAIL until a test sets one.
        gdb_factory->store = store;
    }

    void TearDown() override
    {
        // Every registration is revoked, and only then are the factories dropped; COM is shut down
        // last.
        for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
        classes_.clear();
        CoUninitialize();
    }

public:
    // Creation of that class fails from now on.
    void make_unavailable(REFCLSID clsid)
    {
        // Affects only creations from now on; objects already made keep working. A class never
        // registered here is unaffected.
        for (auto& [id, factory] : classes_)
            if (id == clsid) factory->unavailable = true;
    }

    int refuse_add_at = -1;
    fake_ptr<recorded_store> store = make<recorded_store>();
    fake_ptr<recorded_checker> checker = make<recorded_checker>();
    fake_ptr<recorded_geometry_factory> geometry_factory = make<recorded_geometry_factory>();
    fake_ptr<recorded_workspace_factory> gdb_factory = make<recorded_workspace_factory>();
    fake_ptr<recorded_workspace_factory> sqlite_factory = make<recorded_workspace_factory>();
    fake_ptr<recorded_utilities> utilities = make<recorded_utilities>();
    std::vector<fake_ptr<recorded_fields>> collections;
    std::vector<fake_ptr<recorded_uid>> uids;
    std::vector<fake_ptr<recorded_property_set>> property_sets;

private:
    void add(REFCLSID clsid, std::function<CComPtr<IUnknown>()> make_object)
    {
        auto factory = make<recorded_class>(std::move(make_object));
        DWORD cookie = 0;
        ASSERT_EQ(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
        // The cookie lets TearDown revoke the class. The entry in classes_ keeps the factory alive
        // and lets make_unavailable find it.
        cookies_.push_back(cookie);
        classes_.emplace_back(clsid, factory);
    }

    std::vector<DWORD> cookies_;
    std::vector<std::pair<CLSID, fake_ptr<recorded_class>>> classes_;
};

} // namespace tess::testing
