/*
 * Lowers ASCII capitals by a fixed offset and leaves every other UTF-16 code unit as is.
 */
#include "writing/to_lower_copy.h"

namespace tess {

wide_string to_lower_copy(std::u16string_view text)
{
    wide_string lowered(text);
    for (char16_t& c : lowered)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return lowered;
}

} // namespace tess
