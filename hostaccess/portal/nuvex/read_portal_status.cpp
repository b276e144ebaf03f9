/*
 * Builds the portal status list from a newly created sign-on object and its manager interface. The
 * active URL decides whether there is a list at all: a missing object, a missing manager or an
 * empty URL gives VT_NULL. A signed-in active portal is described first, and then every known
 * portal is sorted into the other signed-in ones and the offline ones. All entries go into one
 * builder in that order and are packed at the end. Most queries that do not answer only leave
 * their entry out, while a failed allocation throws.
 */
#include "portal/nuvex/read_portal_status.h"

#include "entry/server_context.h"
#include "lists/named_list.h"
#include "portal/nuvex/portal_host_version.h"
#include "portal/nuvex/portal_texts.h"

#include "stelmar/class_ids.h"
#include "stelmar/portal.h"

#include <vector>

namespace tess {
namespace {

VARIANT null_status()
{
    VARIANT v{};
    v.vt = VT_NULL;
    return v;
}

// Appends a copy, so the caller's CComBSTR still frees its own string. list_add_bstr takes the
// copy even when it throws, and a null text stays a null BSTR.
void add_text(named_list_builder& list, const char16_t* name, const CComBSTR& text)
{
    list_add_bstr(list, name, copy_bstr(text));
}

// A query's text, when it answered S_OK.
template <class Query>
void add_answered(named_list_builder& list, const char16_t* name, Query&& query)
{
    CComBSTR text;
    // Only S_OK counts: S_FALSE or a failure leaves the entry out, even if text was filled in, and
    // text is freed when it leaves scope.
    if (query(&text) == S_OK) add_text(list, name, text);
}

void add_active_portal(named_list_builder& list, stelmar::portal_sign_on& sign_on, stelmar::portal_manager& manager,
                       const CComBSTR& active, uint32_t host_version)
{
    add_text(list, u"url", active);
    add_answered(list, u"version", [&](BSTR* out) { return manager.get_portal_version(active, out); });
    CComQIPtr<stelmar::portal_administration> administration(&sign_on);
    CComBSTR token, referer, user;
    LONG expires = 0;
    // Credentials are read only when a token came back. GetTokenCredentials' result is not
    // checked, so user may stay empty.
    if (sign_on.GetTokenWithoutUI(active, &token, &referer, &expires) == S_OK) {
        add_text(list, u"token", token);
        if (administration) administration->GetTokenCredentials(active, &user);
    }
    // Falls back to the signed-in user when no name came from the credentials. Empty clears any
    // zero-length string, so the getter receives a null out parameter.
    if (user.Length() == 0 && administration) {
        user.Empty();
        administration->get_signed_in_user(&user);
    }
    if (user.Length() > 0) add_text(list, u"user", user);
    // Hosts below newer_session_version use the older session interface; for example, 1253 uses
    // get_session_text and 1260 uses get_session.
    if (host_version < newer_session_version) {
        if (CComQIPtr<stelmar::portal_session_legacy> session(&sign_on); session)
            add_answered(list, u"session", [&](BSTR* out) { return session->get_session_text(out); });
    } else if (CComQIPtr<stelmar::portal_session> session(&sign_on); session) {
        add_answered(list, u"session", [&](BSTR* out) { return session->get_session(out); });
    }
    if (administration)
        add_answered(list, u"organization",
                     [&](BSTR* out) { return administration->get_organization(active, out); });
}

void add_urls(named_list_builder& list, const char16_t* name, std::vector<CComBSTR>& urls)
{
    // An empty group adds no entry at all.
    if (urls.empty()) return;
    std::vector<BSTR> texts;
    texts.reserve(urls.size());
    // Detach hands each string to list_add_strings, which takes them over even when it throws, so
    // the CComBSTRs must not free them as well.
    for (CComBSTR& url : urls) texts.push_back(url.Detach());
    list_add_strings(list, name, texts);
}

void add_known_portals(named_list_builder& list, stelmar::portal_sign_on& sign_on, stelmar::portal_manager& manager,
                       const CComBSTR& active)
{
    CComPtr<stelmar::portal_collection> portals;
    // When this call fails, portals stays null and no portal groups are added; a failing get_count
    // leaves count at 0.
    manager.get_Portals(&portals);
    if (!portals) return;
    LONG count = 0;
    portals->get_count(&count);
    std::vector<CComBSTR> signed_in, offline;
    for (LONG i = 0; i < count; ++i) {
        CComBSTR url;
        portals->get_item(i, &url);
        // Compared with the user's locale and flags 0. The active URL, which was already described
        // above, is kept out of "portals".
        if (!is_signed_on(sign_on, url)) offline.push_back(std::move(url));
        else if (VarBstrCmp(url, active, LOCALE_USER_DEFAULT, 0) != VARCMP_EQ) signed_in.push_back(std::move(url));
    }
    add_urls(list, u"portals", signed_in);
    add_urls(list, u"offlines", offline);
}

} // namespace

VARIANT read_portal_status(uint32_t host_version)
{
    CComPtr<stelmar::portal_sign_on> sign_on;
    if (FAILED(sign_on.CoCreateInstance(stelmar::clsid::portal_sign_on, nullptr, any_server_context)) || !sign_on)
        return null_status();
    CComQIPtr<stelmar::portal_manager> manager(sign_on);
    if (!manager) return null_status();
    CComBSTR active;
    // The result is not checked; an unset or empty active URL ends the status as VT_NULL.
    manager->get_active_url(&active);
    if (active.Length() == 0) return null_status();
    named_list_builder list;
    // Details of the active portal need it to be signed in, but the known portals are listed
    // either way.
    if (is_signed_on(*sign_on, active)) add_active_portal(list, *sign_on, *manager, active, host_version);
    add_known_portals(list, *sign_on, *manager, active);
    // When nothing was appended, the builder's arrays are still null and the result is a list with
    // null arrays, not VT_NULL.
    return detach_and_pack(list);
}

} // namespace tess
