// Reading a password from standard input: one line, without echo when it is
// a terminal (the prompt then goes to standard error); Ctrl-C cancels it.
#pragma once

#include "winc/types.h"

#include <string>

namespace tessellon {

// The password as a BSTR that is zeroed before it is freed.
class password_bstr {
public:
    password_bstr() = default;
    ~password_bstr();
    password_bstr(const password_bstr&) = delete;
    password_bstr& operator=(const password_bstr&) = delete;

    BSTR get() const { return text_; }
    // Frees (zeroed) what it held and holds text.
    void take(BSTR text);
    BSTR release()
    {
        BSTR text = text_;
        text_ = nullptr;
        return text;
    }

private:
    BSTR text_ = nullptr;
};

enum class password_read { done, refused, interrupted };

// The line without its line end into out. `refused`, with the reason in
// `failure`, for input that ends before a line, is too long or is not UTF-8;
// `interrupted` for Ctrl-C before the line ended.
password_read read_password(const std::string& prompt, password_bstr& out, std::string& failure);

} // namespace tessellon
