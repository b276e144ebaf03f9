/*
 * Makes texts from the kernel's random source: random_bytes fills a fixed-size array through
 * getrandom, and each public function encodes it with libsodium, base64url without padding for
 * tokens and lowercase hex for session names, then widens the ASCII result to UTF-16.
 */
#include "portal/random_text.h"

#include <sodium.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace host {
namespace {

template <std::size_t N>
std::array<unsigned char, N> random_bytes()
{
    std::array<unsigned char, N> bytes{};
    std::size_t filled = 0;
    while (filled < N) {
        // getrandom may return fewer bytes than asked, so the loop carries on from filled; EINTR
        // only retries.
        const ssize_t got = getrandom(bytes.data() + filled, N - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the system's random source failed");
        }
        filled += std::size_t(got);
    }
    return bytes;
}

std::u16string widened(const char* ascii)
{
    std::u16string text;
    // Copying each char as a code unit is right only for ASCII, which both encodings produce.
    for (; *ascii; ++ascii) text.push_back(char16_t(*ascii));
    return text;
}

} // namespace

std::u16string new_portal_token()
{
    const auto bytes = random_bytes<32>();
    // The length includes the terminating nul: 43 characters plus 1 for 32 bytes.
    char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return widened(text);
}

std::u16string new_session_text()
{
    const auto bytes = random_bytes<16>();
    // Two hex digits per byte plus the nul: 33 chars.
    char hex[2 * 16 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes.data(), bytes.size());
    return u"session-" + widened(hex);
}

} // namespace host
