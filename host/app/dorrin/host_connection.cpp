// The Dorrin host application: it loads its host library before R, and
// hands R a host object of the Dorrin layout that passes everything on to
// the console host.
#include "host_connection.h"

#include "r_session.h"
#include "utf8_text.h"

#include "dorrin_host_object_layout.h"
#include "winc/loader.h"

#include <cstdio>

namespace tessellon {
namespace {

class dorrin_console_host final : public tess::dorrin_host_object {
public:
    explicit dorrin_console_host(console_host& host) : host_(host) {}

    bool poll_break() override { return host_.poll_break(); }
    void host_message(const tess::wide_char* text, int severity) override { host_.host_message(text, severity); }
    void reserved_2() override {}
    void reserved_3() override {}
    void progress_pos(int position) override { host_.progress_pos(position); }
    void progress_label(const tess::wide_char* text) override { host_.progress_label(text); }

private:
    console_host& host_;
};

} // namespace

const char* package_library_file() { return "nimbrel.so"; }

bool load_host_library()
{
    const std::string folder = install_dir();
    if (folder.empty()) {
        std::fputs("tessellon: the installation folder is unknown\n", stderr);
        return false;
    }
    const std::string library = folder + "/bin/Mirelm.so";
    if (LoadLibraryW(to_utf16(library).c_str())) return true;
    std::fprintf(stderr, "tessellon: cannot load the host library %s\n", library.c_str());
    return false;
}

tess::tool_runner_function connect_host(tess::rconnect_function connect, console_host& host)
{
    // R keeps the object for the rest of the process.
    static dorrin_console_host* connected = new dorrin_console_host(host);
    if (!connect(connected)) return nullptr;
    return connected->tool_runner;
}

} // namespace tessellon
