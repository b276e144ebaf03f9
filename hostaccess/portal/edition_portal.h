// The portal operations of the host_api object, whose every step is the
// edition's: the Nuvex host has a portal, the Dorrin host none.
#pragma once

#include "wide_string.h"

#include "winc/variant.h"

namespace tess {

// Run inside the boundary; the results are those of host_api's operations.
bool edition_portal_sign_in(const wide_string& url, const wide_string& user_name, const wide_string& password,
                            wide_string* token) noexcept;
VARIANT edition_portal_status() noexcept;

} // namespace tess
