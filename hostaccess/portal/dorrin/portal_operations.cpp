#include "portal/edition_portal.h"

#include "entry/boundary.h"
#include "entry/error_channel.h"
#include "lists/variant_results.h"

namespace tess {
namespace {

constexpr char16_t unsupported_text[] = u"Not supported. Use TessellonNuvex";

// The Dorrin host has no portal: neither operation binds the host or touches
// the token; each leaves the refusal for last_error.
bool portal_sign_in_unsupported()
{
    set_error_info(unsupported_text);
    return false;
}

VARIANT portal_status_unsupported()
{
    set_error_info(unsupported_text);
    return null_variant();
}

} // namespace

bool edition_portal_sign_in(const wide_string&, const wide_string&, const wide_string&, wide_string*) noexcept
{
    return guarded(false, [] { return portal_sign_in_unsupported(); });
}

VARIANT edition_portal_status() noexcept
{
    return guarded(null_variant(), [] { return portal_status_unsupported(); });
}

} // namespace tess
