/*
 * Signs in to one portal through a newly created sign-on object. An already signed-in URL is made
 * active and only its token is read. Any other URL is signed out, the credentials are checked, and
 * then sign_in is called.
 */
#include "portal/nuvex/sign_in_to_portal.h"

#include "entry/error_channel.h"
#include "entry/server_context.h"
#include "portal/nuvex/password_bstr.h"
#include "portal/nuvex/portal_texts.h"

#include "stelmar/class_ids.h"
#include "stelmar/portal.h"

namespace tess {
namespace {

void store_token(const CComBSTR& text, wide_string* token)
{
    if (token) *token = wide_of(text);
}

} // namespace

bool sign_in_to_portal(const wide_string& url, const wide_string& user_name, const wide_string& password,
                       wide_string* token)
{
    CComPtr<stelmar::portal_sign_on> sign_on;
    if (FAILED(sign_on.CoCreateInstance(stelmar::clsid::portal_sign_on, nullptr, any_server_context)) || !sign_on)
        return false;
    const CComBSTR url_text = bstr_of(url);
    CComBSTR token_text, referer;
    LONG expires = 0;
    // GetTokenWithoutUI's result is ignored, so this path reports success even when no token came
    // back.
    if (is_signed_on(*sign_on, url_text)) {
        if (CComQIPtr<stelmar::portal_manager> manager(sign_on); manager) manager->put_active_url(url_text);
        sign_on->GetTokenWithoutUI(url_text, &token_text, &referer, &expires);
        store_token(token_text, token);
        return true;
    }
    // The sign-out runs before the credentials are checked, so it happens even when the call then
    // fails because a credential is empty.
    if (FAILED(sign_on->sign_out(url_text))) {
        set_error_info(u"Failed to sign out.");
        return false;
    }
    if (user_name.empty() || password.empty()) {
        set_error_info(u"require 'username' and 'password'");
        return false;
    }
    const CComBSTR user_text = bstr_of(user_name);
    // The copy is zeroed when it leaves scope, both on every return and on an exception.
    const password_bstr password_text(password);
    CComBSTR message;
    if (FAILED(sign_on->sign_in(url_text, user_text, password_text.get(), &token_text, &referer, &expires,
                                &message))) {
        // The host's own message is preferred as the error text.
        if (message.Length() > 0) set_error_info_bstr(message);
        else set_error_info(u"Failed to get credentials.");
        return false;
    }
    store_token(token_text, token);
    return true;
}

} // namespace tess
