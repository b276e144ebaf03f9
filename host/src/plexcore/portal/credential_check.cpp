#include "portal/credential_check.h"

#include "portal/hash_limits.h"
#include "portal/password_hash.h"

namespace host {

const std::string& unknown_user_hash()
{
    static const std::string hash = [] {
        const secret_text nobody(std::string_view("no account has this password"));
        return hash_password(nobody, hash_cost::interactive);
    }();
    return hash;
}

credential_check check_credentials(const portal_account* account, const secret_text& password,
                                   password_verifier verify)
{
    if (password.empty() || !password.valid()) return credential_check::refused;
    // Made at the first check of either kind, so that its cost falls on no
    // particular one.
    const std::string& unknown = unknown_user_hash();
    const auto cost = account ? cost_of_hash(account->password_hash) : std::nullopt;
    if (!cost) {
        // No account, or one whose hash is not a hash string: a check of the
        // same cost as an account's, and the refusal whatever it answers.
        verify(unknown, password);
        return credential_check::refused;
    }
    if (!within_hash_limits(*cost)) return credential_check::beyond_hash_limits;
    return verify(account->password_hash, password) ? credential_check::accepted : credential_check::refused;
}

} // namespace host
