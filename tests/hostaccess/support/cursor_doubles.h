// Test doubles of what a table selection talks to: query filters, tables that
// search, recycling cursors and their rows, id enumerations, selection sets,
// layers with a selection, and the geoprocessing utilities that report it.
// They log what they are asked, and fail where a test says, with a
// description in the thread's error object as the host leaves one.
//
// Built on fake_com (dataset_doubles.h): heap objects that delete themselves
// with their last reference.
#pragma once

#include "dataset_doubles.h"

#include "entry/error_channel.h"

#include "stelmar/geometry.h"
#include "stelmar/query.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess::testing {

// Table data: one VARIANT per field index, one vector per row. Row i has the
// object id i + 1.
using row_data = std::vector<std::vector<CComVariant>>;

inline CComVariant null_value()
{
    CComVariant value;
    value.vt = VT_NULL;
    return value;
}

// A point geometry; `throws` makes reading its x throw, as a host object
// that lets an exception out.
class fake_point final : public fake_com<stelmar::geometry, stelmar::point> {
public:
    fake_point(double x, double y) : x(x), y(y) {}
    HRESULT get_geometry_type(LONG* out) override
    {
        *out = stelmar::geometry_type::point;
        return S_OK;
    }
    HRESULT get_is_empty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT set_empty() override { return E_NOTIMPL; }
    HRESULT put_spatial_reference(stelmar::spatial_reference*) override { return E_NOTIMPL; }
    HRESULT get_spatial_reference(stelmar::spatial_reference** sr) override
    {
        *sr = nullptr;
        return S_FALSE;
    }
    HRESULT project(stelmar::spatial_reference*) override { return E_NOTIMPL; }
    HRESULT get_x(double* out) override
    {
        if (throws) throw std::runtime_error("point unreadable");
        *out = x;
        return S_OK;
    }
    HRESULT get_y(double* out) override
    {
        *out = y;
        return S_OK;
    }
    HRESULT get_z(double*) override { return E_NOTIMPL; }
    HRESULT get_m(double*) override { return E_NOTIMPL; }
    HRESULT put_x(double) override { return E_NOTIMPL; }
    HRESULT put_y(double) override { return E_NOTIMPL; }
    HRESULT put_z(double) override { return E_NOTIMPL; }
    HRESULT put_m(double) override { return E_NOTIMPL; }
    HRESULT put_coords(double, double) override { return E_NOTIMPL; }
    HRESULT query_coords(double* qx, double* qy) override
    {
        if (throws) throw std::runtime_error("point unreadable");
        *qx = x;
        *qy = y;
        return S_OK;
    }
    double x;
    double y;
    bool throws = false;
};

inline CComVariant geometry_value(IUnknown* geometry) { return CComVariant(geometry); }

// The one row a recycling cursor hands out, refilled for every row. The value
// at `fail_index` of row number `fail_row` cannot be read.
class fake_row final : public fake_com<stelmar::row> {
public:
    HRESULT get_value(LONG index, VARIANT* value) override
    {
        ++reads;
        if (value->vt != VT_EMPTY) ADD_FAILURE() << "get_value wants an empty VARIANT";
        if (number == fail_row && index == fail_index) {
            set_error_info(fail_text.c_str());
            return E_FAIL;
        }
        if (index < 0 || size_t(index) >= values.size()) return E_INVALIDARG;
        return VariantCopy(value, &values[size_t(index)]);
    }
    HRESULT get_oid(LONG* oid) override
    {
        *oid = LONG(number + 1);
        return S_OK;
    }

    std::vector<CComVariant> values;
    size_t number = 0;
    size_t fail_row = size_t(-1);
    LONG fail_index = -1;
    std::u16string fail_text = u"the store cannot be read";
    int reads = 0;
};

class fake_cursor final : public fake_com<stelmar::cursor> {
public:
    fake_cursor(CComPtr<stelmar::fields> fields, row_data rows, std::vector<size_t> numbers = {})
        : fields(std::move(fields)), rows(std::move(rows)), numbers(std::move(numbers))
    {
        if (this->numbers.empty())
            for (size_t i = 0; i < this->rows.size(); ++i) this->numbers.push_back(i);
    }
    HRESULT get_fields(stelmar::fields** out) override { return hand_out(fields, out, E_FAIL); }
    HRESULT next_row(stelmar::row** item) override
    {
        *item = nullptr;
        ++next_calls;
        if (position >= numbers.size()) return end_answer;
        row->number = numbers[position++];
        row->values = rows[row->number];
        return give(row.p, item);
    }

    CComPtr<stelmar::fields> fields;
    row_data rows;
    // The row numbers this cursor walks, in order.
    std::vector<size_t> numbers;
    size_t position = 0;
    HRESULT end_answer = S_FALSE;
    int next_calls = 0;
    fake_ptr<fake_row> row = make<fake_row>();
};

class fake_query_filter final : public fake_com<stelmar::query_filter> {
public:
    HRESULT put_sub_fields(BSTR names) override
    {
        sub_fields = text_of(names);
        ++sub_field_puts;
        return S_OK;
    }
    HRESULT get_sub_fields(BSTR* names) override
    {
        *names = copy_bstr(sub_fields);
        return S_OK;
    }
    HRESULT put_where_clause(BSTR where) override
    {
        where_clause = text_of(where);
        ++where_puts;
        return where_answer;
    }
    HRESULT get_where_clause(BSTR* where) override
    {
        *where = copy_bstr(where_clause);
        return S_OK;
    }

    std::u16string sub_fields;
    std::u16string where_clause;
    int sub_field_puts = 0;
    int where_puts = 0;
    HRESULT where_answer = S_OK;

private:
    static std::u16string text_of(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : u""; }
};

class fake_enum_ids final : public fake_com<stelmar::enum_ids> {
public:
    explicit fake_enum_ids(std::vector<LONG> ids = {}) : ids(std::move(ids)) {}
    HRESULT next(LONG* id) override
    {
        if (position >= ids.size()) return end_answer;
        *id = ids[position++];
        return S_OK;
    }
    HRESULT reset() override
    {
        position = 0;
        return S_OK;
    }
    std::vector<LONG> ids;
    size_t position = 0;
    HRESULT end_answer = S_FALSE;
};

class fake_search_table;

// The ids added to it; its search walks the table's rows of those ids, in id
// order, as the host's does.
class fake_selection_set final : public fake_com<stelmar::selection_set> {
public:
    explicit fake_selection_set(fake_search_table* table) : table(table) {}
    HRESULT add(LONG id) override
    {
        added.push_back(id);
        return S_OK;
    }
    HRESULT get_count(LONG* count) override
    {
        *count = LONG(added.size());
        return S_OK;
    }
    HRESULT search(stelmar::query_filter* filter, VARIANT_BOOL recycling, stelmar::cursor** rows) override;
    HRESULT get_ids(stelmar::enum_ids** ids) override
    {
        *ids = nullptr;
        return E_NOTIMPL;
    }

    fake_search_table* table; // the table keeps its sets alive
    std::vector<LONG> added;
    CComPtr<stelmar::query_filter> searched_with;
    VARIANT_BOOL searched_recycling = 0;
    int searches = 0;
};

// A table (and feature class) over row_data: search hands out a cursor over
// every row and logs the filter it was given; select makes selection sets.
class fake_search_table final : public fake_table_base<> {
public:
    fake_search_table(CComPtr<stelmar::fields> schema, row_data rows)
        : fake_table_base(stelmar::dataset_type::feature_class, u"searched"), rows(std::move(rows))
    {
        fields = std::move(schema);
        can_delete = false;
        delete_answer = E_NOTIMPL;
        shape_type = stelmar::geometry_type::point;
    }

    // table
    HRESULT search(stelmar::query_filter* filter, VARIANT_BOOL recycling, stelmar::cursor** out) override
    {
        *out = nullptr;
        ++searches;
        searched_with = filter;
        searched_recycling = recycling;
        if (search_answer != S_OK) {
            set_error_info(u"the where clause is not understood");
            return search_answer;
        }
        return hand_out(make<fake_cursor>(fields, rows), out);
    }
    HRESULT select(stelmar::query_filter* filter, LONG kind, LONG option, IUnknown* workspace,
                   stelmar::selection_set** out) override
    {
        *out = nullptr;
        select_calls.push_back({filter, kind, option, workspace});
        if (FAILED(select_answer)) return select_answer;
        sets.push_back(make<fake_selection_set>(this));
        return give(sets.back().p, out);
    }
    // A cursor handed out, kept to look at after the read.
    HRESULT hand_out(fake_ptr<fake_cursor> cursor, stelmar::cursor** out)
    {
        cursor->row->fail_row = fail_row;
        cursor->row->fail_index = fail_index;
        cursor->end_answer = end_answer;
        cursors.push_back(cursor);
        return give(cursor.p, out);
    }

    struct select_call {
        stelmar::query_filter* filter;
        LONG kind;
        LONG option;
        IUnknown* workspace;
    };

    row_data rows;
    int searches = 0;
    CComPtr<stelmar::query_filter> searched_with;
    VARIANT_BOOL searched_recycling = 0;
    HRESULT search_answer = S_OK;
    std::vector<select_call> select_calls;
    HRESULT select_answer = S_OK;
    std::vector<fake_ptr<fake_selection_set>> sets;
    std::vector<fake_ptr<fake_cursor>> cursors;
    // Passed on to every cursor handed out.
    size_t fail_row = size_t(-1);
    LONG fail_index = -1;
    HRESULT end_answer = S_FALSE;
};

inline HRESULT fake_selection_set::search(stelmar::query_filter* filter, VARIANT_BOOL recycling,
                                          stelmar::cursor** rows)
{
    *rows = nullptr;
    ++searches;
    searched_with = filter;
    searched_recycling = recycling;
    std::vector<size_t> numbers;
    for (size_t i = 0; i < table->rows.size(); ++i)
        if (std::find(added.begin(), added.end(), LONG(i + 1)) != added.end()) numbers.push_back(i);
    // An empty list of numbers would mean every row to the cursor.
    if (numbers.empty()) return table->hand_out(make<fake_cursor>(table->fields, row_data{}), rows);
    return table->hand_out(make<fake_cursor>(table->fields, table->rows, numbers), rows);
}

// The geoprocessing utilities as far as a selection asks them.
class fake_selection_utilities final : public quiet_utilities {
public:
    HRESULT get_selected_ids(IUnknown* layer, stelmar::enum_ids** out) override
    {
        asked.push_back(layer);
        *out = nullptr;
        if (answer != S_OK) return answer;
        ids.CopyTo(out);
        return S_OK;
    }

    // S_OK hands out `ids`; S_FALSE: nothing selected.
    HRESULT answer = S_FALSE;
    CComPtr<stelmar::enum_ids> ids;
    std::vector<IUnknown*> asked;
};

// A COM apartment with the query filter and geoprocessing utilities classes
// served by doubles for as long as the fixture lives.
class selection_double_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(CoRegisterClassObject(stelmar::clsid::query_filter, filters, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &filter_cookie_),
                  S_OK);
        ASSERT_EQ(CoRegisterClassObject(stelmar::clsid::geoprocessing_utilities, utilities, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &utilities_cookie_),
                  S_OK);
    }
    void TearDown() override
    {
        CoRevokeClassObject(utilities_cookie_);
        CoRevokeClassObject(filter_cookie_);
        CoUninitialize();
    }

    fake_query_filter& filter() { return *filters->instance; }
    fake_selection_utilities& selection() { return *utilities->instance; }

    fake_ptr<fake_instance_factory<fake_query_filter>> filters = make<fake_instance_factory<fake_query_filter>>();
    fake_ptr<fake_instance_factory<fake_selection_utilities>> utilities =
        make<fake_instance_factory<fake_selection_utilities>>();

private:
    DWORD filter_cookie_ = 0;
    DWORD utilities_cookie_ = 0;
};

} // namespace tess::testing
