#include "entry/library_state.h"

namespace tess::r {

// constinit: the load hook writes these before dynamic initialisation could
// have run, so none of them may have a dynamic initialiser that would undo it.
constinit HMODULE own_module = nullptr;
constinit HMODULE host_library = nullptr;
constinit api_function api_entry = nullptr;
constinit host_api* host = nullptr;
constinit bool in_process = false;

} // namespace tess::r
