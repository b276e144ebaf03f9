// The stand-in's account writer: the host application's add-account command
// and the tests' fixtures store password hashes through it.
#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "portal/password_hash.h"
#include "portal/portal_file.h"
#include "portal/secret_text.h"

#include "stelmar/portal.h"

namespace host {
namespace {

class portal_accounts_object final : public com_object<portal_accounts_object, stelmar::portal_accounts> {
public:
    HRESULT add_account(BSTR file, BSTR url, BSTR user, BSTR password, LONG cost) override
    {
        return guarded([&] {
            // The cost is checked first, before the texts are looked at.
            if (cost != stelmar::portal_hash_cost::interactive && cost != stelmar::portal_hash_cost::minimum)
                return report_failure(E_INVALIDARG, u"unknown hash cost");
            const secret_text secret(password);
            if (view_of(user).empty() || secret.empty())
                return report_failure(E_INVALIDARG, u"an account needs a user and a password");
            if (!secret.valid()) return report_failure(E_INVALIDARG, u"the password is not a valid text");
            // Stored, it could never be used: no text of R holds a NUL.
            if (secret.holds_nul())
                return report_failure(E_INVALIDARG, u"the password holds a NUL character, which no sign-in can give");
            // An empty file name selects portal_file_path(); any other name is converted to UTF-8
            // and refused when that fails.
            const auto path = view_of(file).empty() ? std::optional(portal_file_path()) : utf8_of(file);
            if (!path) return report_failure(E_INVALIDARG, u"the file name is not a valid text");
            // minimum maps to minimum; after the check above, everything else is interactive.
            const hash_cost chosen =
                cost == stelmar::portal_hash_cost::minimum ? hash_cost::minimum : hash_cost::interactive;
            // The hash comes from a callback, so it is computed only after the file is locked and
            // the portal found. An unknown portal therefore costs no hashing.
            return store_portal_account(*path, view_of(url), view_of(user),
                                        [&] { return hash_password(secret, chosen); });
        });
    }
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_portal_accounts(REFIID riid, void** object)
{
    return host::portal_accounts_object::create_instance(riid, object);
}

} // namespace plexcore
