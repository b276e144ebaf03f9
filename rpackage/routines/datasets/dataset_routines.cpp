// dataset.open and dataset.type: opening a dataset by path into an object's
// wrapper, and naming what it holds.
#include "dispatch/error_reporting.h"
#include "entry/library_state.h"
#include "handles/method_forwarders.h"
#include "r/r_readers.h"
#include "r/r_safely.h"
#include "entry/routines.h"

#include <cstring>

namespace tess::r {
namespace {

SEXP open_into(object_wrapper& wrapper, SEXP path)
{
    wide_string text;
    if (!read_wide_argument(path, "path", text)) return report_error("wrong path", R_NilValue);
    // The host resolves the path itself; it is passed on as written.
    dataset_object* opened = host ? host->open_dataset(text) : nullptr;
    // A failed open leaves the object without a dataset, too.
    wrapper.dataset = share_dataset(opened);
    if (!opened) return report_library_error("cannot open dataset");
    return Rf_ScalarLogical(TRUE);
}

SEXP type_of(object_wrapper& wrapper)
{
    dataset_object* dataset = wrapper.dataset.get();
    if (!dataset) return R_NilValue;
    const char* name = dataset->type_name();
    if (!name) return report_error("not a dataset", R_NilValue);
    return r_safely([name] {
        SEXP text = PROTECT(Rf_allocVector(STRSXP, 1));
        SET_STRING_ELT(text, 0, Rf_mkCharLenCE(name, static_cast<int>(std::strlen(name)), CE_UTF8));
        UNPROTECT(1);
        return text;
    });
}

} // namespace

SEXP routines::dataset_open(SEXP object, SEXP path) { return forward_to_dataset(object, open_into, path); }

SEXP routines::dataset_type(SEXP object) { return forward_to_dataset(object, type_of); }

} // namespace tess::r
