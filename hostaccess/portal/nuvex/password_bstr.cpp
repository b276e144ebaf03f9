/*
 * Copies a password into a BSTR this object owns, and zeroes its bytes before freeing it; a failed
 * allocation throws, so text_ is never null.
 */
#include "portal/nuvex/password_bstr.h"

#include "winc/atl.h"
#include "winc/memory.h"

namespace tess {

password_bstr::password_bstr(const wide_string& password)
    : text_(SysAllocStringLen(password.data(), UINT(password.size())))
{
    if (!text_) AtlThrow(E_OUTOFMEMORY);
}

password_bstr::~password_bstr()
{
    SecureZeroMemory(text_, SysStringByteLen(text_));
    SysFreeString(text_);
}

} // namespace tess
