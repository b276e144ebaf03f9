/*
 * Turns select_request's format flags into one code and fills the request from named arguments.
 */
#include "routines/select/select_arguments.h"

#include "r/named_args.h"

namespace tess::r {

int select_request::geometry_format() const
{
    // With asWKB and asJson both true, the result is 1.
    if (as_wkb) return 1;
    if (as_json) return 2;
    if (as_json_sr) return 3;
    return 0;
}

const char* read_select_arguments(SEXP arguments, select_request& request)
{
    named_args args = named_args_from_pairlist(arguments);
    // Every find runs before any result is checked, so each well-typed argument is stored even
    // when an earlier one is reported.
    const find_result selected = args.find(named_arg{&request.selected, "selected"});
    const find_result where_clause = args.find(named_arg{&request.where_clause, "where_clause"});
    args.find(named_arg{&request.sr, "sr"});
    const find_result as_wkb = args.find(named_arg{&request.as_wkb, "asWKB"});
    args.find(named_arg{&request.as_json, "asJson"});
    args.find(named_arg{&request.as_json_sr, "asJsonSR"});
    const find_result densify = args.find(named_arg{&request.densify, "dencify"});

    if (selected == arg_wrong_type) return "incorrect type, argument: selected";
    if (where_clause == arg_wrong_type) return "incorrect type, argument: where_clause";
    if (as_wkb == arg_wrong_type) return "'asWKB' argument is not logical";
    if (densify == arg_wrong_type) return "'dencify' argument is not logical";
    // Null means none of the four checked arguments had the wrong type.
    return nullptr;
}

} // namespace tess::r
