// The host's field type codes and the names the R side reads.
#pragma once

#include "wide_string.h"

#include "winc/types.h"

#include <array>

namespace stelmar {
struct field;
}

namespace tess {

inline constexpr int field_type_count = 13;
extern const std::array<const char16_t*, field_type_count> field_type_names;

// The table's name for a code inside it, else the code's decimal number:
// newer hosts know more field types than the table.
wide_string field_type_name(LONG code);

// `field` must not be null. Passes `name` on to the field's name getter
// (null: the name is not read), then gives the name of the field's type. A
// type the host cannot tell reads as code 0.
wide_string field_type_name(stelmar::field* field, BSTR* name);

} // namespace tess
