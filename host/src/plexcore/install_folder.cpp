/*
 * Finds the installation folder from the path of the loaded module holding this function, two
 * levels up. For example, /opt/p/bin/Plexcore.so gives /opt/p.
 */
#include "install_folder.h"

#include <dlfcn.h>

namespace host {

std::filesystem::path install_folder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&install_folder), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path().parent_path();
}

} // namespace host
