// A text read for a password or token, zeroed before its memory goes back, so
// no copy of it is left in freed memory.
#pragma once

#include "wide_string.h"

#include "winc/memory.h"

namespace tess::r {

struct secret_text {
    secret_text() = default;
    secret_text(const secret_text&) = delete;
    secret_text& operator=(const secret_text&) = delete;
    ~secret_text() { SecureZeroMemory(text.data(), text.size() * sizeof(char16_t)); }

    wide_string text;
};

} // namespace tess::r
