// Texts that must not be guessed: tokens and session names, from the
// operating system's random source.
#pragma once

#include <string>

namespace host {

// 32 random bytes in base64url without padding: 43 characters.
std::u16string new_portal_token();
// "session-" followed by 16 random bytes in hexadecimal.
std::u16string new_session_text();

} // namespace host
