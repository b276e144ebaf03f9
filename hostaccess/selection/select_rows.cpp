/*
 * Turns a dataset object into a host search and hands its cursor to read_cursor_columns.
 * select_rows finds the table, or a mosaic dataset's catalog, and builds a query filter that
 * carries the field list and the where clause. When the whole table is read, it asks for a row
 * count to presize the columns. It then opens either a recycling search of the table or the search
 * of the user's selection. Any failure before reading returns an empty result.
 */
#include "selection/select_rows.h"

#include "datasets/host_dataset_object.h"
#include "entry/error_channel.h"
#include "selection/no_rows_reason.h"
#include "selection/read_cursor_columns.h"
#include "selection/selected_rows.h"

#include "stelmar/class_ids.h"
#include "stelmar/dataset.h"
#include "stelmar/feature_class.h"
#include "stelmar/mosaic_dataset.h"
#include "stelmar/query.h"
#include "stelmar/row_count.h"
#include "stelmar/table.h"
#include "winc/atl.h"

namespace tess {
namespace {

CComBSTR bstr_of(const wide_string& text) { return CComBSTR(static_cast<int>(text.size()), text.data()); }

// The dataset's table, or the catalog of a mosaic dataset.
CComPtr<stelmar::table> table_of(stelmar::dataset* dataset)
{
    if (!dataset) return nullptr;
    // A table or feature class answers directly; only otherwise is the mosaic catalog tried.
    if (CComQIPtr<stelmar::table> table{dataset}) return CComPtr<stelmar::table>(table.p);
    CComQIPtr<stelmar::mosaic_dataset> mosaic(dataset);
    if (!mosaic) return nullptr;
    CComPtr<stelmar::feature_class> catalog;
    // Anything but S_OK, including S_FALSE, counts as no catalog.
    if (mosaic->get_catalog(&catalog) != S_OK || !catalog) return nullptr;
    return CComQIPtr<stelmar::table>(catalog.p);
}

// The names joined with "," and nothing else: the host's sub-fields syntax.
wide_string sub_fields_text(const std::vector<wide_string>& fields)
{
    // One comma per name is one more than needed, so the reserve covers the joined text:
    // {"a","bc"} reserves 5 for "a,bc".
    size_t length = fields.size();
    for (const wide_string& name : fields) length += name.size();
    wide_string text;
    text.reserve(length);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += u',';
        text += fields[i];
    }
    return text;
}

CComPtr<stelmar::query_filter> make_filter(const std::vector<wide_string>& fields, const wide_string& where_clause)
{
    CComPtr<stelmar::query_filter> filter;
    if (FAILED(filter.CoCreateInstance(stelmar::clsid::query_filter)) || !filter) return nullptr;
    if (FAILED(filter->put_sub_fields(bstr_of(sub_fields_text(fields))))) return nullptr;
    // The where clause is set only when one is given, so an empty one leaves the filter as it was
    // created.
    if (!where_clause.empty() && FAILED(filter->put_where_clause(bstr_of(where_clause)))) return nullptr;
    return filter;
}

// The rows a search without a where clause or selection will give, when the
// host knows it without reading them; 0 otherwise.
size_t rows_of_table(stelmar::table* table)
{
    CComQIPtr<stelmar::row_count> counting(table);
    LONG count = -1;
    // A missing interface, an answer other than S_OK or a negative count all give 0, which
    // read_cursor_columns treats as an unknown size.
    if (!counting || counting->get_row_count(&count) != S_OK || count < 0) return 0;
    return static_cast<size_t>(count);
}

} // namespace

std::vector<column_record*> select_rows(dataset_object& object, const std::vector<wide_string>& fields,
                                        const wide_string& where_clause, bool selected, const sr_spec& sr,
                                        bool densify, int geometry_format)
{
    if (fields.empty()) return {};
    // The cast relies on the rule that `object` was made by this library as a host_dataset_object.
    const auto& host_object = static_cast<const host_dataset_object&>(object);
    const CComPtr<stelmar::table> table = table_of(host_object.dataset());
    if (!table) {
        set_error_info(no_rows_reason(host_object.dataset()).c_str());
        return {};
    }
    const CComPtr<stelmar::query_filter> filter = make_filter(fields, where_clause);
    if (!filter) return {};

    // Asked before the search, so that counting does not meet an open read.
    const size_t expected = !selected && where_clause.empty() ? rows_of_table(table) : 0;
    // The filter passed to either search already carries the where clause.
    const CComPtr<stelmar::cursor> rows = selected ? search_selected_rows(host_object.opened(), table, filter, where_clause)
                                                   : search_recycling(table.p, filter.p);
    if (!rows) return {};
    return read_cursor_columns(rows, fields, sr, densify, geometry_format, expected);
}

} // namespace tess
