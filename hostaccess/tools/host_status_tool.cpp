// Binds a fresh process to the installed host the way the R package library
// does (load the host-access library from its path, resolve `api`, call it for
// standalone use, ask for the host status) and prints what binding found.
//
//   tess-host-status [path/to/sablon_nuvex.so]
//
// Without an argument the library is taken from ../lib beside this program.
#include "host_api.h"

#include "winc/text.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::filesystem::path default_library_path()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "sablon_nuvex.so";
    return self.parent_path().parent_path() / "lib" / "sablon_nuvex.so";
}

std::string version_text(const std::array<uint16_t, 4>& words)
{
    return std::to_string(words[0]) + '.' + std::to_string(words[1]) + '.' + std::to_string(words[2]) + '.' +
           std::to_string(words[3]);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [path/to/sablon_nuvex.so]\n", argv[0]);
        return 2;
    }
    const std::string library = argc == 2 ? std::string(argv[1]) : default_library_path().string();

    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "Failed to load '%s': %s\n", library.c_str(), dlerror());
        return 2;
    }
    auto entry = reinterpret_cast<tess::api_function>(dlsym(handle, "api"));
    if (!entry) {
        std::fprintf(stderr, "'%s' has no export 'api'\n", library.c_str());
        return 2;
    }
    tess::host_api* host = entry(false);
    if (!host) {
        std::fprintf(stderr, "COM could not be initialised on this thread\n");
        return 2;
    }

    const tess::host_status_record* status = host->host_status();
    if (!status->message.empty() && status->message.front() == u'-') {
        std::printf("%s\n", winc::utf16_to_utf8(std::u16string_view(status->message).substr(1)).c_str());
        return 1;
    }
    std::printf("host core version: %s\n", version_text(status->core_version).c_str());
    std::printf("installation folder: %s\n", winc::utf16_to_utf8(status->install_dir).c_str());
    // The library stays loaded until the process ends, as it does under R.
    return 0;
}
