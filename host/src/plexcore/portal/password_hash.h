// Password hashes as libsodium writes them: Argon2id strings of
// crypto_pwhash_str, which carry their salt and cost, so a file needs nothing
// else to check a password against.
#pragma once

#include "portal/secret_text.h"

#include <string>

namespace host {

enum class hash_cost { interactive, minimum };

// Throws std::runtime_error when libsodium cannot hash (out of memory).
std::string hash_password(const secret_text& password, hash_cost cost);

// In constant time for the password; false for anything that is not a valid
// hash string.
bool password_matches(const std::string& hash, const secret_text& password);

} // namespace host
