#include "r/utf16_charsxp.h"

#include <cstdint>

namespace tess::r {
namespace {

enum class outcome { converted, invalid, no_room };

// Writes the UTF-8 form of text into out (room bytes) and its length into
// length. Every unit takes at most 3 bytes (a surrogate pair 4 for 2 units).
outcome to_utf8(const char16_t* text, char* out, size_t room, size_t& length)
{
    size_t n = 0;
    for (const char16_t* p = text; *p; ++p) {
        if (room - n < 4) return outcome::no_room;
        const uint32_t c = *p;
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            out[n++] = static_cast<char>(0xC0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            const uint32_t low = p[1];
            if (c > 0xDBFF || low < 0xDC00 || low > 0xDFFF) return outcome::invalid;
            const uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            out[n++] = static_cast<char>(0xF0 | (cp >> 18));
            out[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
            ++p;
        } else {
            out[n++] = static_cast<char>(0xE0 | (c >> 12));
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    length = n;
    return outcome::converted;
}

size_t units_of(const char16_t* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

SEXP charsxp_of(const char* utf8, size_t length)
{
    return Rf_mkCharLenCE(utf8, static_cast<int>(length), CE_UTF8);
}

} // namespace

SEXP utf16_charsxp(const char16_t* text)
{
    if (!text || !*text) return NA_STRING;
    // Large enough for every attribute text the host writes; field values
    // longer than that go through R's transient memory.
    static thread_local char scratch[16384];
    size_t length = 0;
    switch (to_utf8(text, scratch, sizeof scratch, length)) {
    case outcome::converted: return charsxp_of(scratch, length);
    case outcome::invalid: return charsxp_of("", 0);
    case outcome::no_room: break;
    }
    const size_t room = 3 * units_of(text) + 4;
    // R can hold no longer string in one element anyway.
    if (room > static_cast<size_t>(INT32_MAX)) Rf_error("%s", "text too long for an R string");
    const void* mark = vmaxget();
    char* buffer = R_alloc(room, 1);
    SEXP result = to_utf8(text, buffer, room, length) == outcome::converted ? charsxp_of(buffer, length)
                                                                            : charsxp_of("", 0);
    vmaxset(mark);
    return result;
}

} // namespace tess::r
