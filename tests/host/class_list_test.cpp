// The class list and what is generated from it: registry entries per served
// class, and a clear error, with nothing written, for a list that is wrong.
#include "host_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the CMake registry writer script as a child process over a class list written into a
// scratch directory, then checks the .reg text it produces and the errors it refuses with. Judging
// by the lists used here, each line gives a name, a CLSID, a server or '-', and a description; a
// server may carry a "/edition" suffix. generate() builds the cmake command from the prefix,
// edition, registry directory, list file and allowed servers, collects its combined output into
// output_, and returns its exit status. classes_root() reads back the generated HKEY_CLASSES_ROOT
// file. Each test gets its own scratch directory, which is removed afterwards, so no test sees
// another's registry.
class class_list : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp needs a writable buffer ending in XXXXXX and overwrites the Xs in place, so
        // pattern ends up holding the created directory's name.
        std::string pattern = (fs::temp_directory_path() / "class-list-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    // Runs the registry writer over `list`; the exit status, with its
    // messages in output_.
    int generate(const std::string& list, const std::string& servers = "Plexcore", const std::string& edition = "")
    {
        // The list file is rewritten on every call, replacing the previous list.
        std::ofstream(scratch_ / "classes.list") << list;
        // Paths are single-quoted for the shell that popen runs. 2>&1 folds CMake's messages on
        // standard error into the captured text. An empty edition passes -DEDITION= with no value.
        const std::string command = "cmake -DPREFIX=/opt/tess -DEDITION=" + edition + " -DREGISTRY_DIR='" +
                                    registry().string() +
                                    "' -DCLASS_LIST='" + (scratch_ / "classes.list").string() +
                                    "' -DHOST_SERVERS=" + servers + " -P '" TESS_HOST_SOURCE_DIR
                                    "/cmake/write_registry.cmake' 2>&1";
        output_.clear();
        FILE* pipe = popen(command.c_str(), "r");
        // -1 when the shell could not be started, which no exit status in 0..255 can equal.
        if (!pipe) return -1;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output_ += buffer;
        const int status = pclose(pipe);
        // pclose returns a wait status. The exit code is used only for a normal exit; a process
        // ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path registry() const { return scratch_ / "registry"; }
    std::string classes_root() const
    {
        // A missing file leaves the result empty, so the find() checks fail instead of crashing.
        std::ifstream in(registry() / "HKEY_CLASSES_ROOT.reg");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path scratch_;
    std::string output_;
};

TEST_F(class_list, registers_served_classes_with_their_module_only)
{
    // Covers a comment line, a blank line, a trailing comment, lower-case CLSID digits and a '-'
    // server. The servers argument allows both server names.
    ASSERT_EQ(generate("# comment line\n"
                       "probe   aaaaaaaa-1111-2222-3333-444444444444  Plexcore  GDAL probe object  # trailing\n"
                       "\n"
                       "rows    BBBBBBBB-1111-2222-3333-444444444444  -         class id of rows\n"
                       "binder  cccccccc-1111-2222-3333-444444444444  Mirelm    runtime-binding object\n",
                       "Plexcore,Mirelm"),
              0)
        << output_;
    const std::string reg = classes_root();
    // The CLSID is written upper-cased in braces, and the description becomes the key's default
    // value.
    EXPECT_NE(reg.find("[HKEY_CLASSES_ROOT\\CLSID\\{AAAAAAAA-1111-2222-3333-444444444444}]\n"
                       "@=\"GDAL probe object\"\n"),
              std::string::npos)
        << reg;
    // The module path is the prefix, then bin, then the server name with .so.
    EXPECT_NE(reg.find("[HKEY_CLASSES_ROOT\\CLSID\\{AAAAAAAA-1111-2222-3333-444444444444}\\InprocServer32]\n"
                       "@=\"/opt/tess/bin/Plexcore.so\"\n"),
              std::string::npos)
        << reg;
    EXPECT_NE(reg.find("[HKEY_CLASSES_ROOT\\CLSID\\{CCCCCCCC-1111-2222-3333-444444444444}\\InprocServer32]\n"
                       "@=\"/opt/tess/bin/Mirelm.so\"\n"),
              std::string::npos)
        << reg;
    EXPECT_EQ(reg.find("BBBBBBBB"), std::string::npos) << "identifier-only classes are not registered";
}

// Without an edition, the Nuvex installation's.
TEST_F(class_list, an_edition_registers_the_classes_of_both_and_its_own)
{
    const std::string list = "both   aaaaaaaa-1111-2222-3333-444444444444  Plexcore         everywhere\n"
                             "nuvex  bbbbbbbb-1111-2222-3333-444444444444  Plexcore/nuvex   the Nuvex host's\n"
                             "dorrin cccccccc-1111-2222-3333-444444444444  Plexcore/dorrin  the Dorrin host's\n";
    // For each edition: the edition-only class that must be registered, the one that must be left
    // out, and whether the HKEY_LOCAL_MACHINE file is written.
    const struct {
        const char* edition;
        const char* registered;
        const char* left_out;
        bool installation_key;
    } editions[] = {{"", "BBBBBBBB", "CCCCCCCC", true},
                    {"nuvex", "BBBBBBBB", "CCCCCCCC", true},
                    {"dorrin", "CCCCCCCC", "BBBBBBBB", false}};
    for (const auto& e : editions) {
        SCOPED_TRACE(e.edition);
        // Cleared between editions, so a class left out cannot be found in the previous run's
        // file.
        fs::remove_all(registry());
        ASSERT_EQ(generate(list, "Plexcore", e.edition), 0) << output_;
        const std::string reg = classes_root();
        EXPECT_NE(reg.find("{AAAAAAAA-1111-2222-3333-444444444444}\\InprocServer32]\n@=\"/opt/tess/bin/Plexcore.so\""),
                  std::string::npos)
            << reg;
        EXPECT_NE(reg.find(std::string(e.registered) + "-1111-2222-3333-444444444444}\\InprocServer32]\n"
                                                       "@=\"/opt/tess/bin/Plexcore.so\""),
                  std::string::npos)
            << reg;
        EXPECT_EQ(reg.find(e.left_out), std::string::npos) << reg;
        EXPECT_EQ(fs::exists(registry() / "HKEY_LOCAL_MACHINE.reg"), e.installation_key);
    }
    // An unknown edition is refused, and the message names the accepted ones.
    EXPECT_NE(generate(list, "Plexcore", "other"), 0);
    EXPECT_NE(host_test::flatten(output_).find("EDITION is nuvex or dorrin"), std::string::npos) << output_;
}

TEST_F(class_list, a_wrong_list_is_refused_by_line_and_writes_nothing)
{
    struct expectation {
        const char* list;
        const char* message;
    };
    const expectation cases[] = {
        {"probe aaaaaaaa-1111-2222-3333-44444444444 Plexcore what\n", "classes.list:1: expected"},
        {"probe aaaaaaaa-1111-2222-3333-444444444444 Plexcore\n", "classes.list:1: expected"},
        {"Probe aaaaaaaa-1111-2222-3333-444444444444 Plexcore what\n", "classes.list:1: expected"},
        {"\nprobe aaaaaaaa-1111-2222-3333-444444444444 plexcore what\n", "classes.list:2: unknown server 'plexcore'"},
        {"a aaaaaaaa-1111-2222-3333-444444444444 Plexcore x\na bbbbbbbb-1111-2222-3333-444444444444 Plexcore y\n",
         "classes.list:2: class 'a' is listed twice"},
        {"a aaaaaaaa-1111-2222-3333-444444444444 Plexcore x\nb AAAAAAAA-1111-2222-3333-444444444444 Plexcore y\n",
         "classes.list:2: CLSID AAAAAAAA-1111-2222-3333-444444444444 of 'b' is already used"},
        {"probe aaaaaaaa-1111-2222-3333-444444444444 Plexcore one; two\n", "are not allowed outside comments"},
        {"probe aaaaaaaa-1111-2222-3333-444444444444 Plexcore/other what\n", "classes.list:1: expected"},
    };
    for (const expectation& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_NE(generate(c.list), 0);
        EXPECT_NE(host_test::flatten(output_).find(c.message), std::string::npos) << output_;
        // No HKEY_CLASSES_ROOT file may exist after any refusal. Since every case fails, no
        // earlier case leaves one behind.
        EXPECT_FALSE(fs::exists(registry() / "HKEY_CLASSES_ROOT.reg"));
    }
}

} // namespace
