/*
 * Reads the text of R string elements as UTF-8 or UTF-16 and reports why one cannot be read.
 * locate_utf8 decides from the element's mark where the UTF-8 lives: NA and "bytes" are faults,
 * ASCII and UTF-8 bytes are used in place, Latin-1 is recoded here, and native text is handed to R
 * for translation only after each character was checked. element_utf8 and element_wide finish the
 * check, the checked_ forms throw text_input_error, and reading_within with argument_context and
 * element_context adds where the text was found.
 */
#include "r/text_input.h"

#include "r/r_safely.h"

#include "winc/text.h"

#include <cstring>
#include <cwchar>
#include <langinfo.h>

namespace tess::r {
namespace {

bool is_ascii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Only the validity flag is kept; the converted text is dropped.
bool is_utf8(std::string_view bytes)
{
    bool valid = false;
    winc::utf8_to_utf16(bytes, &valid);
    return valid;
}

// R's native encoding is the C library's locale, which R code may change.
bool native_is_utf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Walks the bytes one multibyte character at a time in the current locale; an invalid sequence
// (-1), a sequence cut off at the end (-2) or a null byte (0) makes the text not native.
bool is_native_text(std::string_view bytes)
{
    std::mbstate_t state{};
    for (size_t i = 0; i < bytes.size();) {
        const size_t used = std::mbrtowc(nullptr, bytes.data() + i, bytes.size() - i, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) return false;
        i += used;
    }
    return true;
}

// Each Latin-1 byte is one code point: bytes under 0x80 stay, others become two bytes, so 0xE9
// gives 0xC3 0xA9, which is why twice the input size is reserved.
void latin1_to_utf8(std::string_view bytes, std::string& out)
{
    out.clear();
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
}

// Valid native text in a locale that is not UTF-8: R translates it, now that
// no byte can come back escaped.
std::string translated_native(SEXP element)
{
    // utf8 stays null unless the translation returns, and then the text is empty.
    const char* utf8 = nullptr;
    r_safely([element, &utf8] {
        utf8 = Rf_translateCharUTF8(element);
        return R_NilValue;
    });
    return utf8 ? std::string(utf8) : std::string();
}

// Where the UTF-8 of element is: its own bytes, still to be checked, or a
// translation into scratch, valid as made.
struct utf8_source {
    text_fault fault = text_fault::none;
    std::string_view bytes;
    bool valid = false;
};

// scratch belongs to the caller because the returned view may point into it, so it must outlive
// the result. ASCII comes back with valid false and is still checked by the caller; with as_bytes
// even a "bytes" mark is ignored.
utf8_source locate_utf8(SEXP element, bool as_bytes, std::string& scratch)
{
    if (element == NA_STRING) return {text_fault::missing, {}, false};
    const std::string_view bytes(CHAR(element), static_cast<size_t>(LENGTH(element)));
    if (as_bytes || is_ascii(bytes)) return {text_fault::none, bytes, false};
    switch (Rf_getCharCE(element)) {
    case CE_BYTES: return {text_fault::bytes, {}, false};
    case CE_LATIN1: latin1_to_utf8(bytes, scratch); return {text_fault::none, scratch, true};
    case CE_UTF8: return {text_fault::none, bytes, false};
    default:
        // In a UTF-8 locale native text is taken as UTF-8 bytes, checked later by the caller.
        if (native_is_utf8()) return {text_fault::none, bytes, false};
        if (!is_native_text(bytes)) return {text_fault::invalid_native, {}, false};
        scratch = translated_native(element);
        return {text_fault::none, scratch, true};
    }
}

const char* fault_text(text_fault fault)
{
    switch (fault) {
    case text_fault::missing: return "NA where a text is required";
    case text_fault::bytes: return "a string marked \"bytes\" where a text is required";
    case text_fault::invalid_utf8: return "a text that is not valid UTF-8";
    case text_fault::invalid_native: return "a text that is not valid in the native encoding";
    case text_fault::none: break;
    }
    return "a text that cannot be read";
}

// With where "argument: fields" this gives "NA where a text is required, argument: fields"; an
// empty where adds nothing.
std::string message_of(text_fault fault, const std::string& where)
{
    std::string text = fault_text(fault);
    if (!where.empty()) text += ", " + where;
    return text;
}

} // namespace

text_fault element_utf8(SEXP element, std::string& out, bool as_bytes)
{
    std::string scratch;
    const utf8_source source = locate_utf8(element, as_bytes, scratch);
    if (source.fault != text_fault::none) return source.fault;
    // Only bytes not produced here are checked, and out is written after the check, so a fault
    // leaves it unchanged.
    if (!source.valid && !is_utf8(source.bytes)) return text_fault::invalid_utf8;
    out.assign(source.bytes);
    return text_fault::none;
}

text_fault element_wide(SEXP element, wide_string& out, bool as_bytes)
{
    std::string scratch;
    const utf8_source source = locate_utf8(element, as_bytes, scratch);
    if (source.fault != text_fault::none) return source.fault;
    bool valid = false;
    // The conversion reports validity itself, so no separate UTF-8 pass runs.
    wide_string text = winc::utf8_to_utf16(source.bytes, &valid);
    if (!valid) return text_fault::invalid_utf8;
    out = std::move(text);
    return text_fault::none;
}

text_input_error::text_input_error(text_fault fault, std::string where)
    : r_error(message_of(fault, where)), fault_(fault), where_(std::move(where))
{
}

text_input_error text_input_error::within(std::string_view context) const
{
    std::string where(context);
    // context goes in front: within("argument: fields") on where_ "element 2" gives "argument:
    // fields, element 2"; either part may be empty without a stray comma.
    if (!where_.empty()) where += (where.empty() ? "" : ", ") + where_;
    return text_input_error(fault_, std::move(where));
}

std::string checked_element_utf8(SEXP element, std::string_view where, bool as_bytes)
{
    std::string text;
    if (const text_fault fault = element_utf8(element, text, as_bytes); fault != text_fault::none)
        throw text_input_error(fault, std::string(where));
    return text;
}

wide_string checked_element_wide(SEXP element, std::string_view where, bool as_bytes)
{
    wide_string text;
    if (const text_fault fault = element_wide(element, text, as_bytes); fault != text_fault::none)
        throw text_input_error(fault, std::string(where));
    return text;
}

std::string argument_context(std::string_view name) { return "argument: " + std::string(name); }

// i is zero-based: i = 0 gives "element 1".
std::string element_context(R_xlen_t i) { return "element " + std::to_string(i + 1); }

} // namespace tess::r
