// Text from R, checked before anything converts it. R marks each string with
// its encoding: NA has no text, a string marked "bytes" has no encoding, and
// R's own translation escapes bytes that are not valid ("<ff>") or raises an
// R error for "bytes", a jump out of our frames. The readers take every text
// through here, so each of those is an input error with a clear text.
#pragma once

#include "r/r_api.h"
#include "r/r_error.h"
#include "wide_string.h"

#include <string>
#include <string_view>
#include <utility>

namespace tess::r {

enum class text_fault { none, missing, bytes, invalid_utf8, invalid_native };

// The UTF-8 text of a string element (CHARSXP) into out, left unchanged on a
// fault. With as_bytes the element's bytes are the text whatever its mark
// (they must still be valid UTF-8), as for a lone string element, which the
// readers take as it is.
text_fault element_utf8(SEXP element, std::string& out, bool as_bytes = false);
// The same as UTF-16.
text_fault element_wide(SEXP element, wide_string& out, bool as_bytes = false);

// Thrown for a text that cannot be read. Its text names the fault and where
// it was found, as the callers learn it on the way out: "NA where a text is
// required, argument: fields, element 2".
class text_input_error : public r_error {
public:
    explicit text_input_error(text_fault fault, std::string where = {});

    text_fault fault() const { return fault_; }
    const std::string& where() const { return where_; }
    // The same fault with context put before what was known of where.
    text_input_error within(std::string_view context) const;

private:
    text_fault fault_;
    std::string where_;
};

// element_utf8, throwing text_input_error (found at where) for a fault.
std::string checked_element_utf8(SEXP element, std::string_view where = {}, bool as_bytes = false);
wide_string checked_element_wide(SEXP element, std::string_view where = {}, bool as_bytes = false);

// "argument: <name>"; "element <i + 1>".
std::string argument_context(std::string_view name);
std::string element_context(R_xlen_t i);

// Runs read; a text_input_error it throws goes on within context.
template <class Read>
decltype(auto) reading_within(std::string_view context, Read&& read)
{
    try {
        return std::forward<Read>(read)();
    } catch (const text_input_error& e) {
        throw e.within(context);
    }
}

} // namespace tess::r
