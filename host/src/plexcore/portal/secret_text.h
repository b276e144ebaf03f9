// A password on its way to libsodium: its UTF-8 bytes in one buffer that is
// zeroed before it is freed, so no copy of it lingers in freed memory.
#pragma once

#include "winc/types.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace host {

class secret_text {
public:
    // The BSTR's text (null is the empty text); valid() is false when it is
    // not well-formed UTF-16.
    explicit secret_text(BSTR text);
    // Text that is UTF-8 already.
    explicit secret_text(std::string_view utf8) : bytes_(utf8.begin(), utf8.end()) {}
    ~secret_text();
    secret_text(const secret_text&) = delete;
    secret_text& operator=(const secret_text&) = delete;

    bool valid() const { return valid_; }
    bool empty() const { return bytes_.empty(); }
    bool holds_nul() const;
    const char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<char> bytes_;
    bool valid_ = true;
};

} // namespace host
