// Texts between the portal operations and the host's sign-on object.
#pragma once

#include "wide_string.h"

#include "winc/atl.h"

namespace tess {

// Throws CAtlException(E_OUTOFMEMORY) when a copy cannot be made.
CComBSTR bstr_of(const wide_string& text);
// A null BSTR stays null; the copy goes by byte length.
BSTR copy_bstr(BSTR text);
wide_string wide_of(BSTR text);

// IsSignedOn's flag; a failing call reads as not signed in.
template <class SignOn>
bool is_signed_on(SignOn& sign_on, BSTR url)
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    sign_on.IsSignedOn(url, &flag);
    return flag != VARIANT_FALSE;
}

} // namespace tess
