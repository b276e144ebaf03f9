// Signing in to one of the host's portals (slot 13).
#pragma once

#include "wide_string.h"

namespace tess {

// A URL the host already has signed in becomes the active portal and needs
// no credentials; any other is signed out first and then signed in with the
// credentials, leaving the active portal as it was. True with the token (empty
// when the host gave none) in *token; false with the reason in the thread's
// error object, except when the sign-on object cannot be made. Nothing here
// keeps the credentials or the token.
bool sign_in_to_portal(const wide_string& url, const wide_string& user_name, const wide_string& password,
                       wide_string* token);

} // namespace tess
