// raster.commit and raster.save_as: the raster into its dataset, or into
// another one.
#include "dispatch/error_reporting.h"
#include "entry/library_state.h"
#include "entry/routines.h"
#include "handles/method_forwarders.h"
#include "r/absolute_path.h"
#include "r/r_readers.h"
#include "r/r_text.h"
#include "r/text_input.h"
#include "routines/raster/raster_target.h"

#include <string>

namespace tess::r {
namespace {

// Nothing is reported: callers rely on commit answering NULL whatever came
// of it. Only an option that is no text (NA, invalid UTF-8) is an error.
SEXP commit_raster(raster_wrapper& wrapper, SEXP options)
{
    if (!wrapper.raster) return R_NilValue;
    const bool given = TYPEOF(options) == CHARSXP || (TYPEOF(options) == STRSXP && XLENGTH(options) > 0);
    std::string option;
    if (!given) return R_NilValue;
    if (!reading_within(argument_context("options"), [&] { return read_utf8_string(options, option); }))
        return R_NilValue;
    if (dataset_object* committed = wrapper.raster->commit(option)) wrapper.committed = share_dataset(committed);
    return R_NilValue;
}

// With the host's reason when it gave one: a format that cannot hold the
// raster names what it lacks.
SEXP report_save_failure()
{
    const std::string reason = host ? wide_to_utf8(host->last_error()) : std::string();
    return report_error(reason.empty() ? "save_as() failed" : ("save_as() failed: " + reason).c_str(), R_NilValue);
}

SEXP save_raster(raster_wrapper& wrapper, SEXP path, SEXP overwrite)
{
    if (!wrapper.raster) return R_NilValue;
    wide_string target;
    if (!read_wide_argument(path, "path", target) || target.empty()) return report_error("missing path", R_NilValue);
    target = absolute_path(target);
    bool replace = false;
    read_bool(overwrite, replace);
    if (const std::string refusal = clear_raster_target(target, replace, wrapper.raster.get()); !refusal.empty())
        return report_error(refusal.c_str(), R_NilValue);
    if (!wrapper.raster->save_as(target)) return report_save_failure();
    return Rf_ScalarLogical(TRUE);
}

} // namespace

SEXP routines::raster_commit(SEXP object, SEXP options) { return forward_to_raster(object, commit_raster, options); }

SEXP routines::raster_save_as(SEXP object, SEXP path, SEXP overwrite)
{
    return forward_to_raster(object, save_raster, path, overwrite);
}

} // namespace tess::r
