#include "spatial_reference/projection_engine.h"

#include "entry/host_bin_dir.h"
#include "entry/module_pin.h"
#include "entry/path_join.h"

namespace tess {
namespace {

// Loaded at most once and never freed.
HMODULE engine_module = nullptr;

template <class Function>
void resolve(const char* name, Function& entry)
{
    entry = reinterpret_cast<Function>(GetProcAddress(engine_module, name));
}

} // namespace

HMODULE load_projection_engine(projection_engine_binding& binding)
{
    if (!engine_module) {
        const wide_string path = join_path(host_bin_dir(), projection_engine_name);
        engine_module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
        // Pinned after every attempt, whether or not the engine came.
        pin_own_module();
        if (!engine_module) return nullptr;
    }
    resolve("loxo_coordsys_from_string", binding.coordsys_from_string);
    resolve("loxo_coordsys_to_string", binding.coordsys_to_string);
    return binding.coordsys_from_string && binding.coordsys_to_string ? engine_module : nullptr;
}

} // namespace tess
