// Small VARIANT helpers used beside the named lists.
#pragma once

#include "winc/platform.h"

#include <cstdint>

namespace tess {

VARIANT variant_from_int(int32_t value);
VARIANT variant_from_double(double value);

// Moves the source's content into the result and leaves the source VT_EMPTY.
VARIANT variant_attach(VARIANT* source);

// Reads a boolean property of a host object. The getter's HRESULT is not
// looked at, so a failing getter reads as false.
template <class Interface>
bool host_flag(Interface* object, HRESULT (Interface::*getter)(VARIANT_BOOL*))
{
    VARIANT_BOOL flag = 0;
    if (object) (object->*getter)(&flag);
    return flag != 0;
}

} // namespace tess
