// The mosaic vocabulary of the host: method names by index and operator
// names with their codes. Names compare exactly (case-sensitive).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tess {

using mosaic_method_table = std::array<std::u16string, 8>;
struct mosaic_operator {
    std::u16string name;
    int32_t code;
};
using mosaic_operator_list = std::array<mosaic_operator, 8>;

const mosaic_method_table& mosaic_method_names();
// -1 when no name matches.
int32_t mosaic_method_index(const char16_t* name);
// Throws std::out_of_range outside 0-7.
const std::u16string& mosaic_method_name(int32_t index);

const mosaic_operator_list& mosaic_operator_table();
// -1 when no name matches.
int32_t mosaic_operator_code(const char16_t* name);
// The entry of the code; "First" for a code the table lacks.
const mosaic_operator& mosaic_operator_entry(int32_t code);

} // namespace tess
