// tess_getEnv: the host's geoprocessing environment as a named list, in the
// host's order. An environment that cannot be read (a broken settings file)
// still gives the short list, with the host's reason as an R warning, so
// that "no settings" and "settings that did not read" can be told apart.
#include "dispatch/call_dispatcher.h"
#include "entry/library_state.h"
#include "entry/routines.h"
#include "r/r_list_builder.h"
#include "r/r_protect.h"
#include "r/r_text.h"
#include "r/r_warning.h"

#include <exception>

namespace tess::r {
namespace {

// Room for the host's usual settings without growing.
constexpr size_t environment_capacity = 44;

SEXP environment_list()
{
    r_list_builder list(environment_capacity);
    // What converting a setting throws (an R error, memory) must not end in
    // the host-access library's boundary as a silently short list.
    std::exception_ptr failure;
    if (!host) return list.finish();
    const bool whole = host->enumerate_environment([&](wide_string& name, VARIANT& value) {
        try {
            list.append_variant(value, name);
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    });
    if (failure) std::rethrow_exception(failure);
    if (!whole) {
        const std::string reason = wide_to_utf8(host->last_error());
        raise_r_warning(reason.empty() ? "unknown error" : reason);
    }
    return list.finish();
}

} // namespace

SEXP routines::tess_getEnv()
{
    preserved_sexp result;
    run_on_host([&] { result.assign(environment_list()); });
    return result.release();
}

} // namespace tess::r
