// The host's portals: web GIS servers known by URL, of which one is the active
// portal. The sign-on object (class portal_sign_on) is made for each use, on
// any thread; it answers portal_sign_on, portal_manager,
// portal_administration and both forms of the session interface, over one
// state per process. URLs are compared exactly, unit by unit.
//
// Texts written on failure are left untouched: callers read into defaults.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct portal_sign_on : IUnknown {
    WINC_IID("2F0E6C8B-5D41-4E0B-9A53-7C1B86E2D4A9");
    virtual HRESULT IsSignedOn(BSTR url, VARIANT_BOOL* signed_on) = 0;
    // S_OK + the token while the portal is signed in, S_FALSE otherwise.
    // referer: the URL the token is good for; expires: its lifetime in minutes.
    virtual HRESULT GetTokenWithoutUI(BSTR url, BSTR* token, BSTR* referer, LONG* expires) = 0;
    // S_OK also when the portal was not signed in.
    virtual HRESULT sign_out(BSTR url) = 0;
    // Checks the credentials against the portal's accounts. S_OK + the token
    // (outputs as GetTokenWithoutUI); failure: E_INVALIDARG for a portal the
    // host does not know, E_ACCESSDENIED for credentials that do not match,
    // with a message that names neither the user nor the password. The active
    // portal stays as it was.
    virtual HRESULT sign_in(BSTR url, BSTR user, BSTR password, BSTR* token, BSTR* referer, LONG* expires,
                            BSTR* message) = 0;
};

// The known portals' URLs, in the configuration's order.
struct portal_collection : IUnknown {
    WINC_IID("B7A4D9E2-3C6F-4F18-8E25-0D9A61C7B3F4");
    virtual HRESULT get_count(LONG* count) = 0;
    // E_INVALIDARG outside 0 .. count - 1.
    virtual HRESULT get_item(LONG index, BSTR* url) = 0;
};

struct portal_manager : IUnknown {
    WINC_IID("6C1E8F37-A2B5-4D90-B4E6-9F3D25A8C017");
    // S_OK + the active portal's URL; the empty text when there is none.
    virtual HRESULT get_active_url(BSTR* url) = 0;
    // A known portal only; E_INVALIDARG for any other URL.
    virtual HRESULT put_active_url(BSTR url) = 0;
    // S_OK + the portal's version; S_FALSE for a URL the host does not know.
    virtual HRESULT get_portal_version(BSTR url, BSTR* version) = 0;
    virtual HRESULT get_Portals(portal_collection** portals) = 0;
};

struct portal_administration : IUnknown {
    WINC_IID("E39B0A54-7F2C-4B61-A8D3-51C6E40F9B28");
    // S_OK + the user signed in to the URL; S_FALSE when it is not signed in.
    virtual HRESULT GetTokenCredentials(BSTR url, BSTR* user) = 0;
    // S_OK + the user the host is signed in with: the active portal's;
    // S_FALSE when the active portal is not signed in.
    virtual HRESULT get_signed_in_user(BSTR* user) = 0;
    // S_OK + the portal's organisation; S_FALSE for a URL the host does not know.
    virtual HRESULT get_organization(BSTR url, BSTR* organization) = 0;
};

// The session of the active portal: S_OK + its text while it is signed in,
// S_FALSE otherwise. Hosts before 12.6 read it through the older form.
struct portal_session : IUnknown {
    WINC_IID("4A85C2F1-9E07-4C3B-B1D8-A7E62905F3C6");
    virtual HRESULT get_session(BSTR* session) = 0;
};

struct portal_session_legacy : IUnknown {
    WINC_IID("91D7B3E8-0C4A-4F25-86B9-E25A1F7D0C43");
    virtual HRESULT get_session_text(BSTR* session) = 0;
};

// The stand-in host's own: adding accounts to a portal configuration file
// (class portal_accounts), for the host application and for tests. The real
// host keeps its accounts on the portals.
namespace portal_hash_cost {
inline constexpr LONG interactive = 0; // libsodium's interactive limits
inline constexpr LONG minimum = 1;     // the smallest limits, for fixtures
} // namespace portal_hash_cost

struct portal_accounts : IUnknown {
    WINC_IID("C5E2A1D7-6B39-4E84-9F0C-38D4B7A2E615");
    // Stores the password's hash for user at the known portal url in the
    // configuration file (null or empty: the file the portal reads),
    // replacing the user's earlier hash. The file is rewritten whole, or not
    // at all. E_INVALIDARG for an unknown portal, an empty user or password
    // or an unknown cost; E_FAIL for a file that does not read or write; each
    // with a description.
    virtual HRESULT add_account(BSTR file, BSTR url, BSTR user, BSTR password, LONG cost) = 0;
};

} // namespace stelmar
