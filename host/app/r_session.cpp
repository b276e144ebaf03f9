/*
 * Starts R inside the application and reads the command-line options that every R command shares.
 * read_session_options separates those options from the other arguments. connect finds R's home,
 * writing it back to R_HOME, then picks the package folder, loads the package's library file and
 * looks up its Rconnect entry; connect_host turns that entry into the tool runner, which run_tool
 * calls. connect must succeed before run_tool, because tool_runner_ starts out null.
 */
#include "r_session.h"

#include "console_tool.h"
#include "host_connection.h"
#include "r_library_search.h"
#include "utf8_text.h"

#include "winc/loader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tessellon {
namespace {

// The first line a command prints, without its line end; empty on failure.
std::string first_line_of(const std::string& command)
{
    // popen runs the command through the shell. The pclose deleter closes the pipe and waits for
    // the command on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string line;
    // Reading stops at the first newline or at the end of the output. If "R RHOME" prints
    // "/usr/lib/R\n", the result is "/usr/lib/R", and later lines are never read.
    for (int c = std::fgetc(pipe.get()); c != EOF && c != '\n'; c = std::fgetc(pipe.get()))
        line.push_back(static_cast<char>(c));
    return line;
}

// R's home: R_HOME, else what R says. Normalised, since R's own scripts
// warn about a value with a trailing slash or through a link, and set back
// so that R inside the application starts from the same folder.
std::string r_home()
{
    const char* given = std::getenv("R_HOME");
    // An empty R_HOME is treated as unset, so R is asked instead. The shell sends stderr to
    // /dev/null, so a missing R gives an empty line rather than a message.
    std::string home = given && *given ? std::string(given) : first_line_of("R RHOME 2>/dev/null");
    if (home.empty()) return home;
    std::error_code failed;
    // canonical resolves links and drops a trailing slash, so "/usr/lib/R/" becomes "/usr/lib/R".
    // When it fails, for example because the folder is missing, the value stays as it was given.
    if (const std::filesystem::path real = std::filesystem::canonical(home, failed); !failed) home = real.string();
    setenv("R_HOME", home.c_str(), 1);
    return home;
}

} // namespace

// Options may appear anywhere, and all other arguments keep their order in rest. A repeated option
// keeps its last value. For example, ["x.R","--progress","none","--in","a"] gives progress none
// and rest ["x.R","--in","a"].
bool read_session_options(std::span<const std::string> arguments, session_options& out)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a != "--package" && a != "--progress") {
            out.rest.push_back(a);
            continue;
        }
        // An option that is the last argument has no value after it.
        if (i + 1 == arguments.size()) {
            std::fprintf(stderr, "tessellon: %s needs a value\n", a.c_str());
            return false;
        }
        const std::string& value = arguments[++i];
        if (a == "--package") {
            out.package_dir = value;
        } else if (value == "bar") {
            out.progress = progress_style::bar;
        } else if (value == "plain") {
            out.progress = progress_style::plain;
        } else if (value == "none") {
            out.progress = progress_style::none;
        } else {
            std::fprintf(stderr, "tessellon: unknown progress style '%s'\n", value.c_str());
            return false;
        }
    }
    return true;
}

// /proc/self/exe links to the running program, and two parent_path steps go from its file up past
// its folder: /opt/t/bin/tessellon becomes /opt/t. The result is empty when the link cannot be
// read.
std::string install_dir()
{
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : self.parent_path().parent_path().string();
}

bool r_session::connect(const session_options& options, console_host& host)
{
    const std::string home = r_home();
    std::string package = options.package_dir.empty()
                              ? find_installed_package(home, "tesslink", package_library_file())
                              : options.package_dir;
    while (package.size() > 1 && package.back() == '/') package.pop_back();
    if (package.empty()) {
        std::fputs("tessellon: the R package tesslink is not installed where R looks (R_LIBS)\n", stderr);
        return false;
    }
    // The host library is loaded before the package's library, and connect stops here if that
    // fails.
    if (!load_host_library()) return false;
    const std::string library = package + "/libs/" + package_library_file();
    HMODULE module = LoadLibraryW(to_utf16(library).c_str());
    // A library that does not load and a library without Rconnect both leave connect null, and
    // both are reported as the same failure.
    auto connect = module ? reinterpret_cast<tess::rconnect_function>(GetProcAddress(module, "Rconnect")) : nullptr;
    if (!connect) {
        std::fprintf(stderr, "tessellon: cannot load %s\n", library.c_str());
        return false;
    }
    tool_runner_ = connect_host(connect, host);
    if (!tool_runner_) {
        std::fputs("tessellon: R did not start\n", stderr);
        return false;
    }
    return true;
}

int r_session::run_tool(const std::u16string& script, void* parameter_array) const
{
    return tool_runner_(script.c_str(), parameter_array);
}

void r_session::quit(int status)
{
    run_console_line(*this, "q('no', status = " + std::to_string(status) + ")");
    // Only when R could not run the line.
    std::fflush(nullptr);
    // _Exit runs no atexit handlers and flushes no stdio buffers, which is why every stream is
    // flushed just before it. Without that flush, outputs already printed could be lost.
    std::_Exit(status);
}

} // namespace tessellon
