// The library's own BSTR copy of a password, zeroed before it is freed.
#pragma once

#include "wide_string.h"

#include "winc/platform.h"

namespace tess {

class password_bstr {
public:
    // Throws CAtlException(E_OUTOFMEMORY) when the copy cannot be made.
    explicit password_bstr(const wide_string& password);
    ~password_bstr();
    password_bstr(const password_bstr&) = delete;
    password_bstr& operator=(const password_bstr&) = delete;

    BSTR get() const { return text_; }

private:
    BSTR text_;
};

} // namespace tess
