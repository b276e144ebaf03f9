/*
 * Hashes and checks passwords with libsodium's crypto_pwhash_str functions, starting the library
 * before each call. hash_password chooses libsodium's minimum or interactive limits.
 * password_matches refuses strings too long for libsodium's fixed buffer before it verifies.
 */
#include "portal/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace host {
namespace {

void start_sodium()
{
    // Thread-safe and idempotent; 1 means already started.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

} // namespace

std::string hash_password(const secret_text& password, hash_cost cost)
{
    start_sodium();
    const bool minimum = cost == hash_cost::minimum;
    // crypto_pwhash_STRBYTES includes the terminating zero that crypto_pwhash_str writes.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("the password cannot be hashed: out of memory");
    return hash;
}

bool password_matches(const std::string& hash, const secret_text& password)
{
    start_sodium();
    // libsodium reads a string of at most crypto_pwhash_STRBYTES with its zero.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    // libsodium returns 0 only on a match; a wrong password or a malformed string gives -1.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

} // namespace host
