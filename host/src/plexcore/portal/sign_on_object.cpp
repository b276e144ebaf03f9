// The sign-on object: one object per use, answering the sign-on, manager,
// administration and both session interfaces over the configuration as the
// file held it when the object was made and the process's portal state.
#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "portal/credential_check.h"
#include "portal/hash_limits.h"
#include "portal/password_hash.h"
#include "portal/portal_file.h"
#include "portal/portal_state.h"
#include "portal/random_text.h"
#include "portal/secret_text.h"

#include "stelmar/portal.h"

#include <memory>
#include <optional>
#include <vector>

namespace host {
namespace {

// How long the host says a token lasts; nothing expires it.
constexpr LONG token_minutes = 120;

// A fixed list of portal URLs taken when the collection is made; later changes to the
// configuration do not reach it.
class portal_collection_object final : public com_object<portal_collection_object, stelmar::portal_collection> {
public:
    explicit portal_collection_object(std::vector<std::u16string> urls) : urls_(std::move(urls)) {}
    HRESULT get_count(LONG* count) override { return put_long(LONG(urls_.size()), count); }
    HRESULT get_item(LONG index, BSTR* url) override
    {
        // Negative and too-large indices both fail before the unsigned conversion is used.
        if (index < 0 || std::size_t(index) >= urls_.size()) return index_outside("portal", index, urls_.size());
        return put_text(urls_[std::size_t(index)], url);
    }

private:
    std::vector<std::u16string> urls_;
};

// The token's three outputs, all or none; referer and expires may be null.
HRESULT put_token(const std::u16string& token, BSTR url, BSTR* token_out, BSTR* referer, LONG* expires)
{
    // Both texts are made into CComBSTRs first and detached only once both succeeded, so on
    // failure no output is written and the first one frees itself.
    if (token_out == nullptr) return E_POINTER;
    CComBSTR made_token, made_referer;
    if (FAILED(put_text(token, &made_token)) || (referer && FAILED(put_text(view_of(url), &made_referer))))
        return E_OUTOFMEMORY;
    *token_out = made_token.Detach();
    if (referer) *referer = made_referer.Detach();
    if (expires) *expires = token_minutes;
    return S_OK;
}

// Names the account: it is the file that needs mending, not the password.
std::u16string beyond_limits_text(const portal_account& account, const std::u16string& url)
{
    return u"the password hash of the account " + account.user + u" at " + url +
           widen_lossy(" costs more to check than the host allows (" + hash_limits_text() +
                       "): store its password again");
}

HRESULT put_text_if(const std::optional<std::u16string>& text, BSTR* out)
{
    if (out == nullptr) return E_POINTER;
    // With no text the result is S_FALSE and *out is left as the caller had it.
    return text ? put_text(*text, out) : S_FALSE;
}

class sign_on_object final
    : public com_object<sign_on_object, stelmar::portal_sign_on, stelmar::portal_manager,
                        stelmar::portal_administration, stelmar::portal_session, stelmar::portal_session_legacy> {
public:
    // The configuration is a const snapshot shared with nobody that changes it; the state is the
    // one shared by every object made from the same file.
    sign_on_object(std::shared_ptr<const portal_configuration> configuration, std::shared_ptr<portal_state> state)
        : configuration_(std::move(configuration)), state_(std::move(state))
    {
    }

    HRESULT IsSignedOn(BSTR url, VARIANT_BOOL* signed_on) override
    {
        // Only the process state is asked, by the caller's URL text; the configuration is not
        // consulted.
        return guarded([&] { return put_bool(state_->sign_in_at(view_of(url)).has_value(), signed_on); });
    }

    HRESULT GetTokenWithoutUI(BSTR url, BSTR* token, BSTR* referer, LONG* expires) override
    {
        return guarded([&] {
            const auto record = state_->sign_in_at(view_of(url));
            // Not signed in: S_FALSE with every output untouched, unless token is null.
            if (!record) return token ? S_FALSE : E_POINTER;
            return put_token(record->token, url, token, referer, expires);
        });
    }

    HRESULT sign_out(BSTR url) override
    {
        return guarded([&] {
            // Signing out of a portal that is not signed in still returns S_OK.
            state_->sign_out(view_of(url));
            return S_OK;
        });
    }

    HRESULT sign_in(BSTR url, BSTR user, BSTR password, BSTR* token, BSTR* referer, LONG* expires,
                    BSTR* message) override
    {
        return guarded([&] {
            const known_portal* portal = configuration_->portal(view_of(url));
            if (portal == nullptr) return refuse(E_INVALIDARG, u"unknown portal", message);
            const portal_account* account = portal->account(view_of(user));
            // Built before the check and zeroed when it leaves scope, whichever case returns.
            const secret_text secret(password);
            switch (check_credentials(account, secret, password_matches)) {
            case credential_check::accepted: break;
            case credential_check::refused:
                return refuse(E_ACCESSDENIED, u"Invalid user name or password.", message);
            case credential_check::beyond_hash_limits:
                // account is dereferenced here, so this case must only come with a non-null
                // account.
                return refuse(E_FAIL, beyond_limits_text(*account, portal->url), message);
            }
            // The record takes the user name as the file spells it, not as the caller typed it.
            portal_sign_in record{account->user, new_portal_token(), new_session_text()};
            const HRESULT hr = put_token(record.token, url, token, referer, expires);
            // The sign-in is kept under the configured URL and only once the outputs were written,
            // so a caller never misses a token the state holds.
            if (SUCCEEDED(hr)) state_->signed_in(portal->url, std::move(record));
            return hr;
        });
    }

    HRESULT get_active_url(BSTR* url) override
    {
        return guarded([&] { return put_text(state_->active_url(), url); });
    }

    HRESULT put_active_url(BSTR url) override
    {
        return guarded([&] {
            const known_portal* portal = configuration_->portal(view_of(url));
            // Unlike sign_in, this failure has no message output and goes only through
            // report_failure.
            if (portal == nullptr) return report_failure(E_INVALIDARG, u"unknown portal");
            // Stores the configured spelling, so later lookups by active URL find the key sign_in
            // used.
            state_->set_active_url(portal->url);
            return S_OK;
        });
    }

    HRESULT get_portal_version(BSTR url, BSTR* version) override
    {
        return guarded([&] { return put_portal_text(url, &known_portal::version, version); });
    }

    HRESULT get_Portals(stelmar::portal_collection** portals) override
    {
        if (portals == nullptr) return E_POINTER;
        *portals = nullptr;
        return guarded([&] {
            std::vector<std::u16string> urls;
            // URLs come in the configuration's order.
            for (const known_portal& portal : configuration_->portals) urls.push_back(portal.url);
            return portal_collection_object::create_instance(winc::iid_of<stelmar::portal_collection>(),
                                                             reinterpret_cast<void**>(portals), std::move(urls));
        });
    }

    HRESULT GetTokenCredentials(BSTR url, BSTR* user) override
    {
        // The user at the given URL; get_signed_in_user below answers for the active portal
        // instead.
        return guarded([&] { return put_text_if(user_of(state_->sign_in_at(view_of(url))), user); });
    }

    HRESULT get_signed_in_user(BSTR* user) override
    {
        return guarded([&] { return put_text_if(user_of(state_->active_sign_in()), user); });
    }

    HRESULT get_organization(BSTR url, BSTR* organization) override
    {
        return guarded([&] { return put_portal_text(url, &known_portal::organization, organization); });
    }

    HRESULT get_session(BSTR* session) override { return active_session(session); }
    // Both session interfaces give the active portal's session text.
    HRESULT get_session_text(BSTR* session) override { return active_session(session); }

private:
    static std::optional<std::u16string> user_of(const std::optional<portal_sign_in>& record)
    {
        if (!record) return std::nullopt;
        return record->user;
    }

    static HRESULT refuse(HRESULT hr, std::u16string_view text, BSTR* message)
    {
        if (message) put_text(text, message);
        return hr;
    }

    // field picks the member to return, version or organization; an unknown portal gives S_FALSE
    // with *out untouched.
    HRESULT put_portal_text(BSTR url, std::u16string known_portal::*field, BSTR* out) const
    {
        if (out == nullptr) return E_POINTER;
        const known_portal* portal = configuration_->portal(view_of(url));
        return portal ? put_text(portal->*field, out) : S_FALSE;
    }

    HRESULT active_session(BSTR* session)
    {
        return guarded([&] {
            const auto record = state_->active_sign_in();
            // No active sign-in gives S_FALSE through put_text_if.
            return put_text_if(record ? std::optional(record->session) : std::nullopt, session);
        });
    }

    std::shared_ptr<const portal_configuration> configuration_;
    std::shared_ptr<portal_state> state_;
};

} // namespace
} // namespace host

namespace plexcore {

// The configuration is read at each creation, so accounts added to the file
// count from the next object on; a file that does not read makes no object.
HRESULT create_portal_sign_on(REFIID riid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return host::guarded([&] {
        const std::string path = host::portal_file_path();
        // The file is read again at each creation; a read failure's text becomes the reported
        // error.
        auto read = host::read_portal_file(path);
        if (auto* failure = std::get_if<std::u16string>(&read)) return host::report_failure(E_FAIL, *failure);
        auto configuration =
            std::make_shared<const host::portal_configuration>(std::move(std::get<host::portal_configuration>(read)));
        // An existing state is reused as it is, so a changed active URL in the file does not
        // replace the one the process already holds.
        auto state = host::portal_state_of(path, configuration->active_url);
        return host::sign_on_object::create_instance(riid, object, std::move(configuration), std::move(state));
    });
}

} // namespace plexcore
