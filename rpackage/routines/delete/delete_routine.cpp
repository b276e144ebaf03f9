// tess_delete: deletes the dataset at a path.
#include "r/absolute_path.h"
#include "dispatch/error_reporting.h"
#include "entry/library_state.h"
#include "r/r_readers.h"
#include "entry/routines.h"

namespace tess::r {

SEXP routines::tess_delete(SEXP path)
{
    wide_string text;
    if (!read_wide_string(path, text) || text.empty()) return report_error("missing path", R_NilValue);
    // The host resolves relative paths against its own folder, not R's.
    const bool deleted = host && host->delete_dataset(absolute_path(text));
    return Rf_ScalarLogical(deleted ? TRUE : FALSE);
}

} // namespace tess::r
