// Binds a fresh process to the installed host the way the R package library
// does (load the host-access library from its path, resolve `api`, call it for
// standalone use, ask for the host status) and prints what binding found.
//
//   tess-host-status [path/to/sablon_nuvex.so]
//
// Without an argument the library is taken from ../lib beside this program.
#include "tool_library.h"

#include "winc/text.h"


#include <cstdio>
#include <string>

namespace {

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
    const std::string library = argc == 2 ? std::string(argv[1]) : tess::tools::default_library_path().string();

    tess::host_api* host = tess::tools::load_host_api(library);
    if (!host) return 2;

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
