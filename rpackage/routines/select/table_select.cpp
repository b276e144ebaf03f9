// table.select: rows of a table or feature class as a named list of typed
// columns.
#include "r/column_records.h"
#include "r/columns_to_r.h"
#include "dispatch/error_reporting.h"
#include "routines/select/field_names.h"
#include "handles/method_forwarders.h"
#include "r/r_readers.h"
#include "entry/routines.h"
#include "routines/select/select_arguments.h"
#include "r/text_input.h"

namespace tess::r {
namespace {

SEXP select_rows(object_wrapper& wrapper, SEXP fields, SEXP arguments)
{
    dataset_object* dataset = wrapper.dataset.get();
    if (!dataset) return R_NilValue;

    select_request request;
    // An NA field name is refused, not looked up as the text "NA".
    const bool named = reading_within(argument_context("fields"),
                                      [&] { return read_wide_strings(fields, request.fields, false); });
    if (!named) return report_error("'fields' should be string(s)", R_NilValue);
    if (request.fields.empty()) return report_error("nothing to select", R_NilValue);
    if (const char* wrong = read_select_arguments(arguments, request)) return report_error(wrong, R_NilValue);
    request.fields = without_case_duplicates(request.fields);

    column_record_list records(dataset->select(request.fields, request.where_clause, request.selected, request.sr,
                                               request.densify, request.geometry_format()));
    // No table, no usable field or a failed search: the host's reason when it
    // left one.
    if (records.empty()) return report_library_error("COM error");
    return columns_to_r_list(records.records());
}

} // namespace

SEXP routines::table_select(SEXP object, SEXP fields, SEXP arguments)
{
    return forward_to_dataset(object, select_rows, fields, arguments);
}

} // namespace tess::r
