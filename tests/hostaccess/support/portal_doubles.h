// A double of the host's sign-on object for the portal operations: portals,
// sign-ins and answers set by the test, every call that changes something and
// the session form asked recorded in `calls`. Registered for the process as
// the host's class; the factory counts the objects made.
#pragma once

#include "dataset_doubles.h"

#include "stelmar/portal.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tess::testing {

// One object answers all five sign-on interfaces. A test fills the public fields before the code
// under test runs, then checks `calls`.
class fake_sign_on final
    : public fake_com<stelmar::portal_sign_on, stelmar::portal_manager, stelmar::portal_administration,
                      stelmar::portal_session, stelmar::portal_session_legacy> {
public:
    // A URL counts as signed in only when it matches an entry of signed_in exactly, case included.
    HRESULT IsSignedOn(BSTR url, VARIANT_BOOL* flag) override
    {
        *flag = signed_in.count(text(url)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // The referer and expiry are set before the lookup, so they are filled in even when no token
    // is known and the call answers S_FALSE.
    HRESULT GetTokenWithoutUI(BSTR url, BSTR* token, BSTR* referer, LONG* expires) override
    {
        *referer = SysAllocString(u"referer");
        *expires = 60;
        return answer(tokens, url, token);
    }
    HRESULT sign_out(BSTR url) override
    {
        calls.push_back("sign_out " + utf8(url));
        return sign_out_result;
    }
    // The password is recorded as given. On failure only the message is set, and only when
    // sign_in_message is not empty. On success only the token is set, and only when sign_in_token
    // is not empty. The other out parameters are never written.
    HRESULT sign_in(BSTR url, BSTR user, BSTR password, BSTR* token, BSTR*, LONG*, BSTR* message) override
    {
        calls.push_back("sign_in " + utf8(url) + " " + utf8(user) + " " + utf8(password));
        if (FAILED(sign_in_result)) {
            if (!sign_in_message.empty()) *message = SysAllocString(sign_in_message.c_str());
            return sign_in_result;
        }
        if (!sign_in_token.empty()) *token = SysAllocString(sign_in_token.c_str());
        return S_OK;
    }
    HRESULT get_active_url(BSTR* url) override
    {
        *url = SysAllocString(active.c_str());
        return S_OK;
    }
    HRESULT put_active_url(BSTR url) override
    {
        calls.push_back("put_active_url " + utf8(url));
        // The new URL is what get_active_url returns from then on.
        active = text(url);
        return S_OK;
    }
    HRESULT get_portal_version(BSTR url, BSTR* version) override { return answer(versions, url, version); }
    HRESULT get_Portals(stelmar::portal_collection** portals) override;
    HRESULT GetTokenCredentials(BSTR url, BSTR* user) override { return answer(credentials, url, user); }
    HRESULT get_signed_in_user(BSTR* user) override
    {
        *user = SysAllocString(host_user.c_str());
        return S_OK;
    }
    HRESULT get_organization(BSTR url, BSTR* organization) override
    {
        return answer(organizations, url, organization);
    }
    HRESULT get_session(BSTR* text) override
    {
        // The two session getters log different entries, so a test can tell which form the code
        // under test asked for.
        calls.push_back("session");
        *text = SysAllocString(u"newer session");
        return S_OK;
    }
    HRESULT get_session_text(BSTR* text) override
    {
        calls.push_back("older session");
        *text = SysAllocString(u"older session");
        return S_OK;
    }

    std::u16string active;
    // The URLs each get_Portals call lists.
    std::vector<std::u16string> known;
    std::set<std::u16string> signed_in;
    // Per URL; a URL without an entry answers S_FALSE.
    std::map<std::u16string, std::u16string> tokens, versions, organizations, credentials;
    std::u16string host_user;
    HRESULT sign_out_result = S_OK;
    HRESULT sign_in_result = S_OK;
    std::u16string sign_in_message, sign_in_token;
    std::vector<std::string> calls;

private:
    // A null BSTR reads as an empty text.
    static std::u16string text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }
    static std::string utf8(BSTR b) { return winc::utf16_to_utf8(text(b)); }
    // The lookup uses the URL exactly; on S_FALSE the out parameter is left as the caller had it.
    static HRESULT answer(const std::map<std::u16string, std::u16string>& table, BSTR url, BSTR* out)
    {
        const auto found = table.find(text(url));
        if (found == table.end()) return S_FALSE;
        *out = SysAllocString(found->second.c_str());
        return S_OK;
    }
};

class fake_portal_collection final : public fake_com<stelmar::portal_collection> {
public:
    // Keeps its own copy of the URLs, so later changes to fake_sign_on::known do not show in a
    // collection already handed out.
    explicit fake_portal_collection(std::vector<std::u16string> urls) : urls_(std::move(urls)) {}
    HRESULT get_count(LONG* count) override
    {
        *count = LONG(urls_.size());
        return S_OK;
    }
    HRESULT get_item(LONG index, BSTR* url) override
    {
        *url = SysAllocString(urls_.at(size_t(index)).c_str());
        return S_OK;
    }

private:
    std::vector<std::u16string> urls_;
};

inline HRESULT fake_sign_on::get_Portals(stelmar::portal_collection** portals)
{
    *portals = new fake_portal_collection(known);
    (*portals)->AddRef();
    return S_OK;
}

using fake_sign_on_factory = fake_instance_factory<fake_sign_on>;

} // namespace tess::testing
