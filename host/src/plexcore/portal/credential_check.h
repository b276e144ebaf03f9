// Checking a user's password against a portal's accounts, in the same time
// whether the user has an account or not: a name that is not there is
// checked against a hash of the host's default cost, whose answer is thrown
// away, so a sign-in's time does not tell which names exist.
#pragma once

#include "portal/portal_file.h"
#include "portal/secret_text.h"

#include <string>

namespace host {

enum class credential_check {
    accepted,
    refused,
    // The account's hash costs more to check than hash_limits.h allows.
    beyond_hash_limits,
};

// Checks a password against a hash string (password_matches; tests count
// the checks through one of their own).
using password_verifier = bool (*)(const std::string& hash, const secret_text& password);

// account: the user's account at the portal, or nullptr when there is none.
// An empty or ill-formed password is refused before any check, whoever asks.
credential_check check_credentials(const portal_account* account, const secret_text& password,
                                   password_verifier verify);

// The hash an unknown user's password is checked against, made once.
const std::string& unknown_user_hash();

} // namespace host
