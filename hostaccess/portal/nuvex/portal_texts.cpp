/*
 * Converts texts between wide_string and BSTR for the portal code. A failed allocation throws
 * E_OUTOFMEMORY, and a null BSTR maps to null or to an empty string.
 */
#include "portal/nuvex/portal_texts.h"

namespace tess {

CComBSTR bstr_of(const wide_string& text)
{
    CComBSTR made;
    made.Attach(SysAllocStringLen(text.data(), UINT(text.size())));
    if (!made) AtlThrow(E_OUTOFMEMORY);
    return made;
}

BSTR copy_bstr(BSTR text)
{
    if (!text) return nullptr;
    // Copying by byte length keeps embedded nulls and odd byte lengths as they are.
    BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
    if (!copy) AtlThrow(E_OUTOFMEMORY);
    return copy;
}

wide_string wide_of(BSTR text) { return text ? wide_string(text, SysStringLen(text)) : wide_string(); }

} // namespace tess
