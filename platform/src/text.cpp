// UTF-16 <-> UTF-8 (the only narrow encoding of this platform), the code-page
// API on top of it, and ordinal comparison.
#include "winc/last_error.h"
#include "winc/text.h"

#include <cstring>
#include <optional>

namespace {

struct code_point {
    char32_t value;
    size_t length; // units consumed; at least 1
    bool valid;
};

// Reads one scalar value. An invalid sequence consumes its maximal valid
// prefix (at least one byte), so a lenient caller emits one replacement per
// broken sequence.
code_point next_utf8(const unsigned char* s, size_t n)
{
    unsigned char lead = s[0];
    if (lead < 0x80) return {lead, 1, true};
    size_t trail;
    char32_t value;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        value = lead & 0x0Fu;
        if (lead == 0xE0) lo = 0xA0; // overlong
        if (lead == 0xED) hi = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        value = lead & 0x07u;
        if (lead == 0xF0) lo = 0x90; // overlong
        if (lead == 0xF4) hi = 0x8F; // above U+10FFFF
    } else {
        return {0, 1, false}; // continuation byte, C0/C1 overlong lead, F5..FF
    }
    for (size_t i = 1; i <= trail; ++i) {
        if (i >= n || s[i] < lo || s[i] > hi) return {0, i, false};
        value = (value << 6) | (s[i] & 0x3Fu);
        lo = 0x80;
        hi = 0xBF;
    }
    return {value, trail + 1, true};
}

code_point next_utf16(const char16_t* s, size_t n)
{
    char16_t u = s[0];
    if (u < 0xD800 || u > 0xDFFF) return {u, 1, true};
    if (u <= 0xDBFF && n > 1 && s[1] >= 0xDC00 && s[1] <= 0xDFFF)
        return {0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[1]) - 0xDC00), 2, true};
    return {0, 1, false};
}

// Each conversion walks its input twice: once to count the units of the
// result, once to write them into room made for them in one piece. Text that
// grew by appending would leave its earlier, shorter copies in freed memory,
// and some of these texts are passwords.

size_t utf8_units(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }
size_t utf16_units(char32_t c) { return c < 0x10000 ? 1 : 2; }

char* put_utf8(char* out, char32_t c)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

char16_t* put_utf16(char16_t* out, char32_t c)
{
    if (c < 0x10000) {
        *out++ = char16_t(c);
    } else {
        c -= 0x10000;
        *out++ = char16_t(0xD800 + (c >> 10));
        *out++ = char16_t(0xDC00 + (c & 0x3FF));
    }
    return out;
}

constexpr char32_t replacement = 0xFFFD;

// The units UTF-8 text takes in UTF-16; nothing when strict and the text is
// not valid. Invalid sequences count as a replacement each.
std::optional<size_t> utf16_size(std::string_view in, bool strict, bool* replaced = nullptr)
{
    auto* s = reinterpret_cast<const unsigned char*>(in.data());
    size_t units = 0;
    for (size_t i = 0; i < in.size();) {
        if (s[i] < 0x80) {
            ++units;
            ++i;
            continue;
        }
        code_point cp = next_utf8(s + i, in.size() - i);
        if (!cp.valid) {
            if (strict) return std::nullopt;
            if (replaced) *replaced = true;
            cp.value = replacement;
        }
        units += utf16_units(cp.value);
        i += cp.length;
    }
    return units;
}

// Writes the text utf16_size counted into out, which has room for it.
void write_utf16(std::string_view in, char16_t* out)
{
    auto* s = reinterpret_cast<const unsigned char*>(in.data());
    for (size_t i = 0; i < in.size();) {
        if (s[i] < 0x80) {
            *out++ = s[i++];
            continue;
        }
        const code_point cp = next_utf8(s + i, in.size() - i);
        out = put_utf16(out, cp.valid ? cp.value : replacement);
        i += cp.length;
    }
}

// The bytes UTF-16 text takes in UTF-8, an invalid unit counting as the
// substitute (U+FFFD when there is none).
std::optional<size_t> utf8_size(std::u16string_view in, bool strict, std::string_view substitute = {},
                                bool* replaced = nullptr)
{
    size_t bytes = 0;
    for (size_t i = 0; i < in.size();) {
        const code_point cp = next_utf16(in.data() + i, in.size() - i);
        i += cp.length;
        if (cp.valid) {
            bytes += utf8_units(cp.value);
            continue;
        }
        if (strict) return std::nullopt;
        if (replaced) *replaced = true;
        bytes += substitute.empty() ? utf8_units(replacement) : substitute.size();
    }
    return bytes;
}

void write_utf8(std::u16string_view in, char* out, std::string_view substitute = {})
{
    for (size_t i = 0; i < in.size();) {
        const code_point cp = next_utf16(in.data() + i, in.size() - i);
        i += cp.length;
        if (cp.valid || substitute.empty()) {
            out = put_utf8(out, cp.valid ? cp.value : replacement);
        } else {
            std::memcpy(out, substitute.data(), substitute.size());
            out += substitute.size();
        }
    }
}

bool known_code_page(UINT code_page)
{
    return code_page == CP_ACP || code_page == CP_OEMCP || code_page == CP_THREAD_ACP || code_page == CP_UTF8;
}

int fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// The size query and the room check of both conversions: the size to write,
// or 0 with the reason set.
int checked_size(std::optional<size_t> needed, int target_size)
{
    if (!needed) return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (*needed > size_t(INT32_MAX)) return fail(ERROR_INVALID_PARAMETER);
    if (target_size != 0 && *needed > size_t(target_size)) return fail(ERROR_INSUFFICIENT_BUFFER);
    return int(*needed);
}

} // namespace

namespace winc {

std::string utf16_to_utf8(std::u16string_view text, bool* ok)
{
    const std::optional<size_t> bytes = utf8_size(text, true);
    if (ok) *ok = bytes.has_value();
    std::string out;
    if (!bytes) return out;
    out.resize(*bytes);
    write_utf8(text, out.data());
    return out;
}

std::u16string utf8_to_utf16(std::string_view text, bool* ok)
{
    const std::optional<size_t> units = utf16_size(text, true);
    if (ok) *ok = units.has_value();
    std::u16string out;
    if (!units) return out;
    out.resize(*units);
    write_utf16(text, out.data());
    return out;
}

} // namespace winc

extern "C" int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_bytes, LPWSTR target,
                                   int target_chars)
{
    if (!known_code_page(code_page) || !source || source_bytes == 0 || source_bytes < -1 || target_chars < 0 ||
        (target_chars > 0 && !target))
        return fail(ERROR_INVALID_PARAMETER);
    const std::string_view text(source, source_bytes == -1 ? std::strlen(source) + 1 : size_t(source_bytes));
    const int units = checked_size(utf16_size(text, (flags & MB_ERR_INVALID_CHARS) != 0), target_chars);
    if (units > 0 && target_chars > 0) write_utf16(text, target);
    return units;
}

extern "C" int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_chars, LPSTR target,
                                   int target_bytes, LPCSTR default_char, BOOL* used_default_char)
{
    if (!known_code_page(code_page) || !source || source_chars == 0 || source_chars < -1 || target_bytes < 0 ||
        (target_bytes > 0 && !target))
        return fail(ERROR_INVALID_PARAMETER);
    // As documented for UTF-8: there is no default character to substitute.
    if (code_page == CP_UTF8 && (default_char || used_default_char)) return fail(ERROR_INVALID_PARAMETER);
    const std::u16string_view text(
        source, source_chars == -1 ? std::char_traits<char16_t>::length(source) + 1 : size_t(source_chars));
    const std::string_view substitute = default_char && *default_char ? std::string_view(default_char, 1) : "";
    bool replaced = false;
    const int bytes =
        checked_size(utf8_size(text, (flags & WC_ERR_INVALID_CHARS) != 0, substitute, &replaced), target_bytes);
    if (bytes > 0 && target_bytes > 0) write_utf8(text, target, substitute);
    if (bytes && used_default_char) *used_default_char = replaced ? TRUE : FALSE;
    return bytes;
}

extern "C" int lstrlenW(LPCWSTR text)
{
    return text ? int(std::char_traits<char16_t>::length(text)) : 0;
}

extern "C" HRESULT VarBstrCmp(BSTR left, BSTR right, LCID, ULONG flags)
{
    std::u16string_view a(left ? left : u"", SysStringLen(left));
    std::u16string_view b(right ? right : u"", SysStringLen(right));
    size_t common = std::min(a.size(), b.size());
    bool fold = (flags & NORM_IGNORECASE) != 0;
    for (size_t i = 0; i < common; ++i) {
        char16_t x = fold ? winc::ascii_lower(a[i]) : a[i];
        char16_t y = fold ? winc::ascii_lower(b[i]) : b[i];
        if (x != y) return x < y ? VARCMP_LT : VARCMP_GT;
    }
    if (a.size() == b.size()) return VARCMP_EQ;
    return a.size() < b.size() ? VARCMP_LT : VARCMP_GT;
}
