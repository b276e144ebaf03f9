// tess_initialize: binds the installed host and makes the calling thread the
// host thread, once, and only when the binding succeeded.
#include "entry/edition_names.h"
#include "dispatch/error_reporting.h"
#include "entry/host_library.h"
#include "dispatch/host_interrupts.h"
#include "dispatch/host_thread.h"
#include "entry/library_state.h"
#include "r/r_list_builder.h"
#include "r/r_makers.h"
#include "r/r_protect.h"
#include "entry/routines.h"

#include <string>

namespace tess::r {

namespace {

std::string version_text(const host_status_record& status)
{
    std::string text;
    for (size_t i = 0; i < status.core_version.size(); ++i) {
        if (i > 0)
            text.push_back('.');
        text += std::to_string(status.core_version[i]);
    }
    return text;
}

// list(error = the status message without its leading '-').
SEXP binding_failure(const host_status_record& status)
{
    r_list_builder list(1);
    const wide_string reason = status.message.substr(1);
    list.append(make_strings_from_wide(&reason, 1), "error");
    return list.finish();
}

// list(version = "a.b.c.d", path = the installation folder).
SEXP binding_success(const host_status_record& status)
{
    r_list_builder list(2);
    list.append(make_string_scalar(version_text(status)), "version");
    list.append(make_strings_from_wide(&status.install_dir, 1), "path");
    return list.finish();
}

// Builds the list in its own frame, so that no builder is alive when the
// caller goes on with R calls that may raise R errors.
SEXP status_list(const host_status_record& status, bool& bound)
{
    bound = status.message.empty() || status.message[0] != u'-';
    return bound ? binding_success(status) : binding_failure(status);
}

} // namespace

SEXP routines::tess_initialize()
{
    if (!host)
        return report_error(edition.host_library_load_failure, R_NilValue);
    // The first call binds the host-access library to the installed host.
    const host_status_record* status = host->host_status();
    if (!status)
        return R_NilValue;
    bool bound = false;
    protect_counter protect;
    SEXP result = protect.protect(status_list(*status, bound));
    if (!bound)
        return result;
    // Loads the package's namespace when it is not loaded yet; an R error
    // there ends the call, and no thread is bound.
    R_FindNamespace(protect.protect(Rf_mkString("tesslink")));
    bind_host_thread(GetCurrentThreadId());
    let_host_see_interrupts();
    return result;
}

} // namespace tess::r
