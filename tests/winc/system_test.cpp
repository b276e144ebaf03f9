/*
 * Tests the Windows-style system calls against the POSIX state they map onto. The areas covered
 * are environment variables in UTF-16 and UTF-8 with their buffer-size rules, the current
 * directory, the physical memory total and its overrides, debug-output routing, and the standard
 * console handles. Results are compared with what getenv, getcwd or /proc/meminfo report directly.
 * Because all tests share one process, several of them reset variables, sinks or the current
 * folder before they end.
 */
#include "winc/errors.h"
#include "winc/system.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both names refer to the same variable, so a write through one width is read through the other
// and through getenv.
constexpr char var[] = "WINC_SYSTEM_TEST_VAR";
constexpr char16_t wvar[] = u"WINC_SYSTEM_TEST_VAR";

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scratch folder made by the test and removed with everything in it.
struct scratch_dir {
    std::string path;
    scratch_dir()
    {
        // mkdtemp replaces the X's in place and returns that buffer, so path names the folder that
        // was made.
        char templ[] = "/tmp/winc-system-XXXXXX";
        path = mkdtemp(templ);
    }
    ~scratch_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// One table for both character widths: the value is "ab\u00e9" (3 UTF-16
// units, 4 UTF-8 bytes), so the two differ in their lengths.
template <class Char> void check_buffer_rules(DWORD (*get)(const Char*, Char*, DWORD), const Char* name,
                                              std::basic_string<Char> value)
{
    // Sizes are in characters and include the terminator. A null buffer, or a size up to len,
    // returns len + 1 and writes nothing; a large enough buffer returns len without the
    // terminator. For example, the UTF-16 value has len 3, so size 3 returns 4 and size 4 returns
    // 3; the UTF-8 value's size 4 returns 5.
    const DWORD len = DWORD(value.size());
    struct {
        DWORD size;
        bool with_buffer;
        DWORD result;
        bool written;
    } cases[] = {
        {0, false, len + 1, false}, {0, true, len + 1, false},   {len, true, len + 1, false},
        {len + 1, true, len, true}, {len + 50, true, len, true}, {len + 50, false, len + 1, false},
    };
    for (auto& c : cases) {
        Char buffer[128];
        // The '#' fill shows whether the call touched the first character.
        std::fill(std::begin(buffer), std::end(buffer), Char('#'));
        EXPECT_EQ(get(name, c.with_buffer ? buffer : nullptr, c.size), c.result) << "size " << c.size;
        if (c.written) {
            EXPECT_EQ(std::basic_string<Char>(buffer), value);
        } else {
            EXPECT_EQ(buffer[0], Char('#')) << "buffer must stay untouched, size " << c.size;
        }
    }
}

TEST(Environment, LengthAndBufferRules)
{
    // A wide write lands in the process environment as UTF-8, where getenv sees it.
    ASSERT_TRUE(SetEnvironmentVariableW(wvar, u"ab\u00e9"));
    EXPECT_STREQ(std::getenv(var), "ab\xC3\xA9");
    check_buffer_rules<char16_t>(GetEnvironmentVariableW, wvar, u"ab\u00e9");
    check_buffer_rules<char>(GetEnvironmentVariableA, var, "ab\xC3\xA9");
}

TEST(Environment, UnsetEmptyAndDeletedVariables)
{
    char16_t wbuf[8] = u"#";
    char buf[8] = "#";
    unsetenv(var);
    // Clearing the error first proves that the failing read set it.
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(wvar, wbuf, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(GetEnvironmentVariableA(var, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(wbuf[0], u'#');

    // An empty value reads like an unset one: 0.
    ASSERT_TRUE(SetEnvironmentVariableA(var, ""));
    EXPECT_EQ(GetEnvironmentVariableW(wvar, wbuf, 8), 0u);
    EXPECT_EQ(GetEnvironmentVariableA(var, buf, 8), 0u);
    EXPECT_EQ(GetEnvironmentVariableW(wvar, nullptr, 0), 0u);

    ASSERT_TRUE(SetEnvironmentVariableA(var, "x"));
    // A null value deletes the variable.
    ASSERT_TRUE(SetEnvironmentVariableW(wvar, nullptr));
    EXPECT_EQ(std::getenv(var), nullptr);
    EXPECT_EQ(GetEnvironmentVariableA(var, buf, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    // Empty names, names containing '=', and a null name are rejected.
    for (const char* bad : {"", "A=B", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(SetEnvironmentVariableA(bad, "v"));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // A lone high surrogate has no UTF-8 form, so the write fails.
    const char16_t lone_surrogate[] = {u'V', char16_t(0xD800), 0};
    EXPECT_FALSE(SetEnvironmentVariableW(wvar, lone_surrogate));
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(Environment, ValueThatIsNotUtf8FailsOnlyTheWideRead)
{
    // Byte 0xFF is never valid UTF-8. Only the wide read fails; the narrow read returns both
    // bytes, giving length 2.
    setenv(var, "a\xFF", 1);
    char16_t wbuf[8] = u"#";
    EXPECT_EQ(GetEnvironmentVariableW(wvar, wbuf, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(wbuf[0], u'#');
    char buf[8];
    EXPECT_EQ(GetEnvironmentVariableA(var, buf, 8), 2u);
}

TEST(Environment, RuntimePutenvChangesTheSameEnvironment)
{
    // An empty value after '=' removes the variable, and _wputenv_s with an empty value does the
    // same.
    EXPECT_EQ(_wputenv(u"WINC_SYSTEM_TEST_VAR=/usr/share/gdal"), 0);
    EXPECT_STREQ(std::getenv(var), "/usr/share/gdal");
    EXPECT_EQ(_wputenv(u"WINC_SYSTEM_TEST_VAR="), 0);
    EXPECT_EQ(std::getenv(var), nullptr);
    EXPECT_EQ(_wputenv_s(wvar, u"v2"), 0);
    EXPECT_STREQ(std::getenv(var), "v2");
    EXPECT_EQ(_wputenv_s(wvar, u""), 0);
    EXPECT_EQ(std::getenv(var), nullptr);

    // Strings with no '=', an empty name, and null are rejected with -1; _wputenv_s with a null
    // name returns EINVAL.
    EXPECT_EQ(_wputenv(u"no equals sign"), -1);
    EXPECT_EQ(_wputenv(u"=value"), -1);
    EXPECT_EQ(_wputenv(nullptr), -1);
    EXPECT_EQ(_wputenv_s(nullptr, u"v"), EINVAL);
}

TEST(CurrentDirectory, LengthAndBufferRules)
{
    scratch_dir dir;
    // Each accented letter takes 2 UTF-8 bytes, so the folder name is 6 bytes but 4 UTF-16 units,
    // and the two lengths differ.
    const std::string target = dir.path + "/d\xC3\xA9j\xC3\xA0";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    ASSERT_TRUE(SetCurrentDirectoryA(target.c_str()));
    // getcwd gives the resolved path, which may differ from dir.path, so the expected values are
    // built from it.
    char* real = getcwd(nullptr, 0);
    const std::string cwd = real;
    std::free(real);

    std::u16string wide;
    // Drops the 6-byte folder name and widens the rest byte by byte, which holds only while the
    // temp prefix is ASCII.
    for (char c : cwd.substr(0, cwd.size() - 6)) wide += char16_t(static_cast<unsigned char>(c));
    wide += u"d\u00e9j\u00e0";

    // Adapts the (size, buffer) argument order to the (name, buffer, size) form that
    // check_buffer_rules calls, ignoring the name.
    auto get_w = [](const char16_t*, char16_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); };
    auto get_a = [](const char*, char* b, DWORD n) { return GetCurrentDirectoryA(n, b); };
    check_buffer_rules<char16_t>(get_w, nullptr, wide);
    check_buffer_rules<char>(get_a, nullptr, cwd);

    EXPECT_TRUE(SetCurrentDirectoryW(u"/"));
    char16_t root[4];
    EXPECT_EQ(GetCurrentDirectoryW(4, root), 1u);
    EXPECT_EQ(std::u16string(root), u"/");
}

TEST(CurrentDirectory, FailedChangeKeepsTheFolderAndSaysWhy)
{
    scratch_dir dir;
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path.c_str()));
    std::ofstream(dir.path + "/file") << "x";
    struct {
        const char16_t* path;
        DWORD error;
    } cases[] = {{u"missing", ERROR_FILE_NOT_FOUND}, {u"file", ERROR_PATH_NOT_FOUND}, {nullptr, ERROR_INVALID_PARAMETER}};
    for (auto& c : cases) {
        EXPECT_FALSE(SetCurrentDirectoryW(c.path));
        EXPECT_EQ(GetLastError(), c.error);
        char buf[512];
        // After every failed change, the reported folder must still match getcwd.
        ASSERT_GT(GetCurrentDirectoryA(sizeof buf, buf), 0u);
        char* real = getcwd(nullptr, 0);
        EXPECT_STREQ(buf, real);
        std::free(real);
    }
    // Leaves the scratch folder before its destructor removes it.
    SetCurrentDirectoryA("/");
}

// MemTotal of /proc/meminfo: the same figure in 32- and 64-bit processes,
// emulated or not, where sysinfo's may be cut to 32 bits.
uint64_t machine_total()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    // Reads key and number, then skips the rest of the line, including the kB unit. The figure is
    // in kibibytes, so it is multiplied by 1024.
    while (meminfo >> key >> kb) {
        if (key == "MemTotal:") return kb * 1024;
        meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    ADD_FAILURE() << "no MemTotal in /proc/meminfo";
    return 0;
}

uint64_t reported_total()
{
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof ms;
    EXPECT_TRUE(GlobalMemoryStatusEx(&ms));
    // Relations that hold whatever total is reported: available memory is at most the total, load
    // is at most 100, and the page file total is at least the physical total.
    EXPECT_LE(ms.ullAvailPhys, ms.ullTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    EXPECT_GE(ms.ullTotalPageFile, ms.ullTotalPhys);
    return ms.ullTotalPhys;
}

TEST(MemoryStatus, TotalPhysicalMemoryCanBeReplaced)
{
    constexpr uint64_t gib = uint64_t(1) << 30;
    // With no override, the reported figure must match the machine's.
    unsetenv("WINC_TOTAL_PHYS_BYTES");
    EXPECT_EQ(reported_total(), machine_total());

    struct {
        uint64_t set;
        const char* env;
        uint64_t expected;
    } cases[] = {
        {3 * gib, nullptr, 3 * gib},
        {7 * gib / 2, "2147483648", 7 * gib / 2},  // the in-process figure wins
        {0, "2147483648", 2 * gib},
        {0, "2G", 0},                               // not a byte count: the machine's figure
        {0, "", 0},
        {0, "99999999999999999999999", 0},
    };
    // A non-zero in-process figure beats the variable. Zero means unset, and then a plain decimal
    // byte count from the variable is used. Non-numeric, empty or overflowing values fall back to
    // the machine figure, which an expected value of 0 stands for.
    for (auto& c : cases) {
        winc_set_total_physical_memory(c.set);
        if (c.env)
            setenv("WINC_TOTAL_PHYS_BYTES", c.env, 1);
        else
            unsetenv("WINC_TOTAL_PHYS_BYTES");
        EXPECT_EQ(reported_total(), c.expected ? c.expected : machine_total()) << (c.env ? c.env : "(unset)");
    }
    // Clears both overrides so later tests see the machine figure.
    winc_set_total_physical_memory(0);
    unsetenv("WINC_TOTAL_PHYS_BYTES");

    MEMORYSTATUSEX ms{};
    // A dwLength one byte short is refused with ERROR_INVALID_PARAMETER.
    ms.dwLength = sizeof ms - 1;
    EXPECT_FALSE(GlobalMemoryStatusEx(&ms));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));
}

TEST(DebugOutput, InProcessSinkReceivesUtf8)
{
    std::string got;
    // The sink appends each message followed by '|', so the calls that reached it can be counted.
    winc_set_debug_sink([](const char* text, void* ctx) { *static_cast<std::string*>(ctx) += text + std::string("|"); },
                        &got);
    OutputDebugStringA("nimbrel_nuvex Terminated!\n");
    OutputDebugStringW(u"\u00e9t\u00e9 \U0001F600");
    // A lone low surrogate reaches the sink as U+FFFD, bytes EF BF BD, between the neighbouring
    // letters.
    const char16_t lone[] = {u'a', char16_t(0xDC00), u'b', 0};
    OutputDebugStringW(lone);
    // Null and empty messages never reach the sink, so the expected text holds only three entries.
    OutputDebugStringA(nullptr);
    OutputDebugStringW(nullptr);
    OutputDebugStringA("");
    EXPECT_EQ(got, "nimbrel_nuvex Terminated!\n|\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80|a\xEF\xBF\xBD" "b|");
    winc_set_debug_sink(nullptr, nullptr);
}

TEST(DebugOutput, EnvironmentChoosesFileStderrOrNothing)
{
    scratch_dir dir;
    const std::string file = dir.path + "/debug.log";
    // A path in WINC_DEBUG_OUTPUT sends both narrow and wide messages to that file, in call order.
    setenv("WINC_DEBUG_OUTPUT", file.c_str(), 1);
    OutputDebugStringA("one\n");
    OutputDebugStringW(u"two\n");
    EXPECT_EQ(read_file(file), "one\ntwo\n");

    setenv("WINC_DEBUG_OUTPUT", "stderr", 1);
    testing::internal::CaptureStderr();
    OutputDebugStringA("to stderr\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");

    // With the variable unset, messages are dropped: nothing goes to stderr and the file stays
    // unchanged.
    unsetenv("WINC_DEBUG_OUTPUT");
    testing::internal::CaptureStderr();
    OutputDebugStringA("dropped\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_file(file), "one\ntwo\n");

    // An unwritable path must not stop the call; nothing is checked afterwards.
    setenv("WINC_DEBUG_OUTPUT", (dir.path + "/no/such/folder/log").c_str(), 1);
    OutputDebugStringA("lost quietly\n");
    unsetenv("WINC_DEBUG_OUTPUT");
}

TEST(DebugOutput, FileSinkWorksDuringProcessExit)
{
    scratch_dir dir;
    const std::string file = dir.path + "/exit.log";
    // EXPECT_EXIT runs the block in a child process. The atexit handler writes while the process
    // is exiting, and the parent then reads the file.
    EXPECT_EXIT(
        {
            setenv("WINC_DEBUG_OUTPUT", file.c_str(), 1);
            std::atexit([] { OutputDebugStringA("Terminated!\n"); });
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(file), "Terminated!\n");
}

TEST(Console, StandardHandlesAndInputFlush)
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    EXPECT_NE(in, INVALID_HANDLE_VALUE);
    // The three standard handles are distinct. Flushing is accepted only on the input handle, and
    // an id outside the three standard ones returns INVALID_HANDLE_VALUE.
    EXPECT_NE(in, out);
    EXPECT_NE(out, err);
    EXPECT_TRUE(FlushConsoleInputBuffer(in));
    EXPECT_FALSE(FlushConsoleInputBuffer(out));
    EXPECT_EQ(GetStdHandle(42), INVALID_HANDLE_VALUE);
}

} // namespace
