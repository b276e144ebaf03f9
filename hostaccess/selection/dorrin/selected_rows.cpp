#include "selection/selected_rows.h"

#include "selection/dorrin/layer_selection_set.h"

namespace tess {
namespace {

// The call's where clause within the layer's definition query; either alone
// when the other is empty, null when both are. Throws when it cannot be
// allocated, since a where clause lost would select every row.
CComBSTR joined_where_clause(const CComBSTR& definition_query, const wide_string& where_clause)
{
    wide_string joined;
    if (definition_query.Length() > 0) {
        joined.assign(definition_query.m_str, definition_query.Length());
        if (!where_clause.empty()) joined += u" AND (" + where_clause + u")";
    } else {
        joined = where_clause;
    }
    return CComBSTR(static_cast<int>(joined.size()), joined.data());
}

} // namespace

// A feature layer's current selection wins; without one its definition (its
// selection and its query) limits the rows. Any other object gives every row
// matching the where clause.
CComPtr<stelmar::cursor> search_selected_rows(IUnknown* opened, stelmar::table* table, stelmar::query_filter* filter,
                                              const wide_string& where_clause)
{
    CComQIPtr<stelmar::dorrin_feature_layer> layer(opened);
    if (!layer) return search_recycling(table, filter);
    CComPtr<stelmar::selection_set> selection;
    CComBSTR definition_query;
    layer_selection_set(layer, selection, definition_query);
    // A where clause not set would select every row.
    if (FAILED(filter->put_where_clause(joined_where_clause(definition_query, where_clause)))) return nullptr;
    return selection ? search_recycling(selection.p, filter) : search_recycling(table, filter);
}

} // namespace tess
