/*
 * Pins the library's module in memory for the rest of the process.
 */
#include "entry/module_pin.h"

#include "winc/platform.h"

namespace tess {

void pin_own_module() noexcept
{
    HMODULE self = nullptr;
    // The module is located by this function's own address.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&pin_own_module), &self);
}

} // namespace tess
