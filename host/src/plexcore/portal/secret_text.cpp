/*
 * Turns a BSTR's UTF-16 into UTF-8 in a buffer that is zeroed before it is released. Surrogate
 * pairs are joined into one code point before encoding; a high surrogate with no low one after it,
 * or a lone low surrogate, marks the text invalid and wipes what was written so far.
 */
#include "portal/secret_text.h"

#include "winc/memory.h"
#include "winc/platform.h"

#include <algorithm>

namespace host {
namespace {

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

secret_text::secret_text(BSTR text)
{
    // A null BSTR is read as length zero, giving a valid empty text.
    const UINT length = text ? SysStringLen(text) : 0;
    // Room for the longest encoding up front: a growing buffer would leave
    // its earlier copies behind unzeroed.
    bytes_.reserve(std::size_t(length) * 3);
    for (UINT i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (is_high_surrogate(text[i])) {
            if (i + 1 == length || !is_low_surrogate(text[i + 1])) {
                valid_ = false;
                break;
            }
            // Worked example: D83D DE00 gives ((0x3D << 10) + 0x200) + 0x10000 = 0x1F600; the
            // loop's own increment plus this one step past both units.
            c = 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (is_low_surrogate(text[i])) {
            valid_ = false;
            break;
        }
        // One to four bytes by range; a pair takes two UTF-16 units and four bytes, so three bytes
        // per unit reserved above is always enough and the buffer never reallocates.
        if (c < 0x80) {
            bytes_.push_back(char(c));
        } else if (c < 0x800) {
            bytes_.push_back(char(0xC0 | (c >> 6)));
            bytes_.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            bytes_.push_back(char(0xE0 | (c >> 12)));
            bytes_.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            bytes_.push_back(char(0x80 | (c & 0x3F)));
        } else {
            bytes_.push_back(char(0xF0 | (c >> 18)));
            bytes_.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            bytes_.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            bytes_.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    // Bytes already written before the bad surrogate are wiped, not left for the vector to free.
    if (!valid_) {
        SecureZeroMemory(bytes_.data(), bytes_.size());
        bytes_.clear();
    }
}

// size() covers every byte written, since the buffer never grew past its reservation.
secret_text::~secret_text() { SecureZeroMemory(bytes_.data(), bytes_.size()); }

// An embedded U+0000 encodes to a zero byte; this reports whether the text has one.
bool secret_text::holds_nul() const { return std::find(bytes_.begin(), bytes_.end(), '\0') != bytes_.end(); }

} // namespace host
