/*
 * Starts R on the R thread. It finds R's home, checks its major version against base's DESCRIPTION
 * and moves the working directory to R's bin folder, which is also appended to PATH, while R
 * initialises. It then installs console and exit hooks that route R's input and output through
 * this library. After setup_Rmainloop it restores the directory, defines the in-process flag and
 * loads the package with library(). eval_text and library_call are helpers for evaluating text and
 * building that call.
 */
#include "in_process/r_start.h"

#include "entry/edition_names.h"
#include "dispatch/call_dispatcher.h"
#include "dispatch/r_stack_bounds.h"
#include "entry/host_library.h"
#include "entry/library_state.h"
#include "in_process/console.h"
#include "in_process/r_exit.h"
#include "in_process/start_texts.h"
#include "r/r_protect.h"
#include "r/r_text.h"

#include "winc/system.h"

#include <R_ext/Parse.h>
#include <R_ext/RStartup.h>
#include <Rembedded.h>
#include <Rversion.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <pthread.h>
#include <sstream>

#define R_INTERFACE_PTRS 1
#include <Rinterface.h>

namespace tess::r {

std::string r_home;

namespace {

// The R this library was built against, where its start-up variables point.
constexpr const char* configured_r_home = TESS_R_HOME;
// Set without overwriting, so folders already in the environment win.
constexpr const char* configured_r_folders[][2] = {
    {"R_SHARE_DIR", TESS_R_SHARE_DIR}, {"R_INCLUDE_DIR", TESS_R_INCLUDE_DIR}, {"R_DOC_DIR", TESS_R_DOC_DIR}};

// An environment variable read in full; nothing when unset (or empty).
std::optional<wide_string> environment_text(const char16_t* name)
{
    // The first call gives the size needed including the terminator. The loop retries with a
    // larger buffer if the value grew between the calls. For a 5-character value: 6, then length 5
    // < 6, resized to 5.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    while (size > 0) {
        wide_string value(size, u'\0');
        const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
        if (length == 0) return std::nullopt;
        if (length < size) {
            value.resize(length);
            return value;
        }
        size = length + 1;
    }
    return std::nullopt;
}

std::optional<wide_string> current_directory()
{
    // Same sizing loop as environment_text, for the working directory.
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    while (size > 0) {
        wide_string folder(size, u'\0');
        const DWORD length = GetCurrentDirectoryW(size, folder.data());
        if (length == 0) return std::nullopt;
        if (length < size) {
            folder.resize(length);
            return folder;
        }
        size = length + 1;
    }
    return std::nullopt;
}

// R home from R_HOME, else the configured one, which R is then told; R's
// tree on this system is split, and its other folders are told too.
std::string find_r_home()
{
    // A set R_HOME is used as is, and none of the folder variables are set then.
    if (const std::optional<wide_string> home = environment_text(u"R_HOME")) return wide_to_utf8(*home);
    setenv("R_HOME", configured_r_home, 1);
    for (const auto& [name, folder] : configured_r_folders) setenv(name, folder, 0);
    return configured_r_home;
}

bool r_version_matches(const std::string& home)
{
    // Missing file means no match; only the major number is compared with the one R was built as.
    std::ifstream file(home + "/library/base/DESCRIPTION");
    if (!file) return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return description_major_version(text) == R_MAJOR;
}

void append_r_bin_to_path(const wide_string& bin)
{
    const std::optional<wide_string> path = environment_text(u"PATH");
    // PATH stays unchanged when it is unset or already contains bin.
    const std::optional<wide_string> extended = path_with_folder(path ? &*path : nullptr, bin);
    if (extended) SetEnvironmentVariableW(u"PATH", extended->c_str());
}

void do_nothing_busy(int) {}
void do_nothing_console() {}

void install_console_hooks()
{
    R_Interactive = TRUE;
    R_Outputfile = nullptr;
    R_Consolefile = nullptr;
    // Left null so R writes through WriteConsoleEx, which carries the output type write_console
    // sorts on.
    ptr_R_WriteConsole = nullptr;
    ptr_R_WriteConsoleEx = write_console;
    ptr_R_ReadConsole = read_console;
    ptr_R_ResetConsole = do_nothing_console;
    ptr_R_FlushConsole = do_nothing_console;
    ptr_R_ClearerrConsole = do_nothing_console;
    ptr_R_Busy = do_nothing_busy;
    ptr_R_ShowMessage = show_message;
    // R's periodic event check is where a host break becomes a pending interrupt.
    ptr_R_ProcessEvents = check_user_break;
    install_r_exit_hooks();
}

void define_in_process_flag()
{
    protect_counter protect;
    SEXP flag = protect.protect(Rf_ScalarLogical(in_process ? TRUE : FALSE));
    Rf_defineVar(Rf_install(".tesslink_inproc"), flag, R_GlobalEnv);
}

bool load_package()
{
    // The package's library folder is three folders above this module's sibling library file.
    const std::optional<wide_string> own = sibling_library_path(own_module, edition.own_library_file);
    if (!own) return false;
    protect_counter protect;
    SEXP call = protect.protect(library_call(package_library_folder(wide_to_utf8(*own))));
    int failed = 0;
    // A failed library() call returns false, and start_r passes that to r_thread_main.
    R_tryEval(call, R_GlobalEnv, &failed);
    return !failed;
}

} // namespace

SEXP library_call(const std::string& folder)
{
    protect_counter protect;
    SEXP location = protect.protect(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(location, 0, Rf_mkCharCE(folder.c_str(), CE_UTF8));
    SEXP call = protect.protect(Rf_lang3(Rf_install("library"), Rf_install("tesslink"), location));
    // Tags the third cell, giving library(tesslink, lib.loc = folder) with no parsing.
    SET_TAG(CDDR(call), Rf_install("lib.loc"));
    return call;
}

int eval_text(std::string text)
{
    // Carriage returns become spaces, so CRLF text parses like LF text.
    for (char& c : text)
        if (c == '\r') c = ' ';
    protect_counter protect;
    SEXP source = protect.protect(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(source, 0, Rf_mkCharCE(text.c_str(), CE_UTF8));
    ParseStatus status = PARSE_NULL;
    SEXP expressions = protect.protect(R_ParseVector(source, -1, &status, R_NilValue));
    // Any parse status but PARSE_OK, incomplete included, evaluates nothing.
    if (status != PARSE_OK) return 0;
    // Expressions run in order and stop at the first failure; effects of earlier ones remain.
    for (R_xlen_t i = 0; i < XLENGTH(expressions); ++i) {
        int failed = 0;
        R_tryEval(VECTOR_ELT(expressions, i), R_GlobalEnv, &failed);
        if (failed) return 0;
    }
    return PARSE_OK;
}

void name_r_thread() { pthread_setname_np(pthread_self(), "R interpreter"); }

bool start_r()
{
    r_home = find_r_home();
    if (!r_version_matches(r_home)) return false;
    // Must precede Rf_initialize_R so that R installs no signal handlers of its own.
    R_SignalHandlers = 0;
    const char* memory_value = std::getenv("R_MAX_MEM_SIZE");
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    // Built, never evaluated: R has no memory limit on this system.
    const std::optional<std::string> memory_limit =
        memory_limit_text(memory_value && *memory_value ? memory_value : nullptr, memory.ullTotalPhys);

    // Taken before the move to bin and restored after setup_Rmainloop, only if it was read.
    const std::optional<wide_string> saved_directory = current_directory();
    const wide_string bin = utf8_to_wide(r_home) + u"/bin";
    SetCurrentDirectoryW(bin.c_str());
    append_r_bin_to_path(bin);

    std::string name = edition.r_program_name;
    char no_readline[] = "--no-readline", vanilla[] = "--vanilla", quiet[] = "--quiet",
         interactive[] = "--interactive";
    // Five arguments: no readline, vanilla start, no banner and interactive mode.
    char* argv[] = {name.data(), no_readline, vanilla, quiet, interactive};
    Rf_initialize_R(5, argv);
    // Stack bounds are set to follow the baton before R runs any code, then taken for this thread.
    let_r_stack_bounds_follow_the_baton();
    adopt_r_stack_bounds();
    install_console_hooks();
    // R's start-up runs here; the global-environment definitions below need it done.
    setup_Rmainloop();

    if (saved_directory && !saved_directory->empty()) SetCurrentDirectoryW(saved_directory->c_str());
    define_in_process_flag();
    if (!load_package()) return false;
    // Unset or empty R_MAX_MEM_SIZE gives the default, so only a value that is not a number warns
    // here.
    if (!memory_limit) {
        static constexpr char ignored[] = "R_MAX_MEM_SIZE ignored: not a number\n";
        write_console(ignored, sizeof ignored - 1, 1);
    }
    name_r_thread();
    return true;
}

} // namespace tess::r
