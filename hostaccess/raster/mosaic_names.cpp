/*
 * Holds the host's mosaic method names, where the index is the method code, and the operator names
 * with their codes. Either can be looked up by exact name or by number.
 */
#include "raster/mosaic_names.h"

#include <stdexcept>

namespace tess {

const mosaic_method_table& mosaic_method_names()
{
    static const mosaic_method_table names{u"None",        u"Center",     u"Nadir",     u"Viewpoint",
                                           u"ByAttribute", u"LockRaster", u"NorthWest", u"Seamline"};
    return names;
}

int32_t mosaic_method_index(const char16_t* name)
{
    if (name == nullptr) return -1;
    const mosaic_method_table& names = mosaic_method_names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int32_t(i);
    return -1;
}

const std::u16string& mosaic_method_name(int32_t index)
{
    // Index 8 or -1 throws here, so callers that want text for any index must check the range
    // first.
    if (index < 0 || index >= int32_t(mosaic_method_names().size()))
        throw std::out_of_range("mosaic method index " + std::to_string(index) + " is outside 0-7");
    return mosaic_method_names()[std::size_t(index)];
}

const mosaic_operator_list& mosaic_operator_table()
{
    // The codes are not contiguous (Custom is 64), so lookups by code scan the table instead of
    // indexing it.
    static const mosaic_operator_list table{{{u"First", 1}, {u"Last", 2}, {u"Min", 3}, {u"Max", 4}, {u"Mean", 5},
                                             {u"Blend", 6}, {u"Sum", 7}, {u"Custom", 64}}};
    return table;
}

int32_t mosaic_operator_code(const char16_t* name)
{
    if (name == nullptr) return -1;
    for (const mosaic_operator& entry : mosaic_operator_table())
        if (entry.name == name) return entry.code;
    return -1;
}

const mosaic_operator& mosaic_operator_entry(int32_t code)
{
    for (const mosaic_operator& entry : mosaic_operator_table())
        if (entry.code == code) return entry;
    // An unknown code such as 0 falls back to First instead of failing.
    return mosaic_operator_table().front();
}

} // namespace tess
