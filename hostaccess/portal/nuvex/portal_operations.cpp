#include "portal/edition_portal.h"

#include "entry/boundary.h"
#include "lists/variant_results.h"
#include "portal/nuvex/portal_host_version.h"
#include "portal/nuvex/read_portal_status.h"
#include "portal/nuvex/sign_in_to_portal.h"

namespace tess {

// An unbound host (first version word 0) gives false without a text and
// makes no sign-on object.
bool edition_portal_sign_in(const wide_string& url, const wide_string& user_name, const wide_string& password,
                            wide_string* token) noexcept
{
    return guarded(false, [&] { return bound_host_version() && sign_in_to_portal(url, user_name, password, token); });
}

// Silent whatever happens: what cannot be read is left out of the list.
VARIANT edition_portal_status() noexcept
{
    return guarded_quietly(null_variant(), [] {
        const auto version = bound_host_version();
        return version ? read_portal_status(*version) : null_variant();
    });
}

} // namespace tess
