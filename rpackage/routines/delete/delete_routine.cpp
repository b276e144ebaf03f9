// tess_delete: deletes the dataset at a path.
#include "r/absolute_path.h"
#include "dispatch/error_reporting.h"
#include "entry/library_state.h"
#include "r/r_readers.h"
#include "entry/routines.h"
#include "routines/delete/working_folder.h"

#include <string>

namespace tess::r {

SEXP routines::tess_delete(SEXP path)
{
    wide_string text;
    // An NA path is refused, not read as a file named "NA".
    if (!read_wide_argument(path, "path", text) || text.empty()) return report_error("missing path", R_NilValue);
    // The host resolves relative paths against its own folder, not R's.
    const wide_string target = absolute_path(text);
    if (const std::string refused = working_folder_refusal(target, absolute_path(u".")); !refused.empty())
        return report_error(refused.c_str(), R_NilValue);
    const bool deleted = host && host->delete_dataset(target);
    return Rf_ScalarLogical(deleted ? TRUE : FALSE);
}

} // namespace tess::r
