// tess_portal: signs in to one of the host's portals and reports the state of
// its portals. Registered directly: it runs on the calling thread, also before
// tess_initialize. No text of it reaches a message unless the host wrote it.
#include "dispatch/error_reporting.h"
#include "entry/library_state.h"
#include "entry/routines.h"
#include "r/r_readers.h"
#include "r/variant_to_r.h"
#include "routines/portal/secret_text.h"

#include "winc/atl.h"

namespace tess::r {
namespace {

SEXP portal_status_list()
{
    if (!host) return R_NilValue;
    CComVariant value;
    VARIANT status = host->portal_status();
    value.Attach(&status);
    if (value.vt == VT_NULL) return R_NilValue;
    return variant_to_r(value);
}

// NULL reads as the empty text; anything else must be text.
bool read_optional_text(SEXP x, const char* name, wide_string& out)
{
    return Rf_isNull(x) || read_wide_argument(x, name, out);
}

} // namespace

SEXP routines::tess_portal(SEXP url, SEXP username, SEXP password, SEXP token)
{
    if (Rf_isNull(url)) return portal_status_list();
    wide_string url_text;
    if (!read_wide_argument(url, "url", url_text)) return report_error("missing 'url' param", R_NilValue);
    if (!Rf_isNull(token)) {
        secret_text token_text;
        if (!read_wide_argument(token, "token", token_text.text))
            return report_error("invalid 'token' param", R_NilValue);
        // Nothing is contacted: a placeholder result would look like a sign-in.
        return report_error("sign-in with a token is not supported", R_NilValue);
    }
    wide_string user_name;
    if (!read_optional_text(username, "username", user_name))
        return report_error("invalid 'username' param", R_NilValue);
    secret_text password_text;
    if (!read_optional_text(password, "password", password_text.text))
        return report_error("invalid 'password' param", R_NilValue);
    secret_text received;
    if (!host || !host->portal_sign_in(url_text, user_name, password_text.text, &received.text))
        return report_library_error("unknown error");
    return portal_status_list();
}

} // namespace tess::r
