/*
 * Converts between the host's UTF-8 texts and BSTRs, and compares names with only ASCII letter
 * case ignored. put_utf8 widens the text through widen_lossy and hands the result to put_text,
 * which allocates the BSTR. widen_lossy repairs the text byte by byte only when the whole text
 * does not decode.
 */
#include "datasets/text_out.h"

#include <algorithm>

namespace host {

HRESULT put_text(std::u16string_view text, BSTR* out) noexcept
{
    if (out == nullptr) return E_POINTER;
    // The BSTR gets the view's exact length, so zero characters inside the text are kept.
    BSTR made = SysAllocStringLen(text.data(), UINT(text.size()));
    if (made == nullptr) return E_OUTOFMEMORY;
    *out = made;
    return S_OK;
}

std::u16string widen_lossy(std::string_view text)
{
    bool ok = false;
    std::u16string wide = winc::utf8_to_utf16(text, &ok);
    if (ok) return wide;
    // Decode what is valid and replace each bad byte; rare (GDAL's texts are
    // UTF-8), so byte-wise recovery is good enough.
    wide.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = text.size() - start;
        for (; length > 0; --length) {
            std::u16string part = winc::utf8_to_utf16(text.substr(start, length), &ok);
            if (ok) {
                wide += part;
                break;
            }
        }
        if (length == 0) {
            wide += u'\uFFFD';
            length = 1;
        }
        start += length;
    }
    return wide;
}

HRESULT put_utf8(std::string_view text, BSTR* out) noexcept
{
    if (out == nullptr) return E_POINTER;
    // The function is noexcept, so a failed allocation inside widen_lossy is turned into
    // E_OUTOFMEMORY here.
    try {
        return put_text(widen_lossy(text), out);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

std::optional<std::string> utf8_of(BSTR text)
{
    bool ok = false;
    std::string narrow = winc::utf16_to_utf8(view_of(text), &ok);
    if (!ok) return std::nullopt;
    return narrow;
}

namespace {
// Only A-Z are folded. Bytes of UTF-8 sequences are left as they are, so non-ASCII letters must
// match exactly.
constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
} // namespace

bool same_name(std::string_view a, std::string_view b) noexcept
{
    return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

bool same_name(std::u16string_view a, std::u16string_view b) noexcept
{
    return std::ranges::equal(
        a, b, [](char16_t x, char16_t y) { return winc::ascii_lower(x) == winc::ascii_lower(y); });
}

bool name_before(std::string_view a, std::string_view b) noexcept
{
    const auto folded = [](char x, char y) { return lower(x) < lower(y); };
    // Names that are equal apart from case fall through to plain byte order, so "ABC" comes before
    // "abc" and no two different names tie.
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
    return a < b;
}

} // namespace host
