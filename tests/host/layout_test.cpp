// The installation layout, in the build tree and installed to other prefixes
// by scripts/install-host.sh with the registry files for that prefix.
#include "host_test_support.h"

#include "stelmar/class_ids.h"

#include "winc/atl.h"
#include "winc/com.h"
#include "winc/loader.h"
#include "winc/registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text)
{
    // Writes through a temporary stream, in binary mode, so the text lands byte for byte.
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the command through the shell and collects its standard output in 512-byte chunks. The
// result is empty if popen fails; standard error is not captured unless the command redirects it.
std::string command_output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

// symlink_status examines a link itself rather than its target. Plexcore.so, libwinc.so.1 and
// loxo.so must therefore be real files, while libgdal.so.32 and gdaldata must be links, with the
// GDAL link resolving to the build's library.
void expect_layout(const fs::path& root)
{
    SCOPED_TRACE(root.string());
    const fs::path bin = root / "bin";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bin / "Plexcore.so")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bin / "libwinc.so.1")))
        << "a copy, so the layout can move";
    EXPECT_TRUE(fs::is_directory(bin / "gdalplugins"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bin / "loxo.so")));
    ASSERT_TRUE(fs::is_symlink(bin / "libgdal.so.32"));
    EXPECT_TRUE(fs::equivalent(bin / "libgdal.so.32", TESS_GDAL_LIBRARY));
    const fs::path gdal_data = root / "Resources" / "loxodata" / "gdaldata";
    ASSERT_TRUE(fs::is_symlink(gdal_data));
    // The schema file is reached through the gdaldata link.
    EXPECT_TRUE(fs::is_regular_file(gdal_data / "gdalvrt.xsd"));
}

TEST(host_layout, the_build_tree_holds_the_installation)
{
    expect_layout(host_test::host_dir);
}

// GDAL's data in bin/loxodata; Mirelm.so brings Plexcore.so from its folder.
TEST(host_layout, the_build_tree_holds_the_dorrin_installation)
{
    // Unlike the main layout, GDAL's data here is a real folder under bin, and Resources has no
    // loxodata.
    const fs::path root = host_test::dorrin_host_dir;
    const fs::path bin = root / "bin";
    for (const char* file : {"Plexcore.so", "Mirelm.so", "libwinc.so.1", "loxo.so", "tessellon"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bin / file))) << file;
    EXPECT_TRUE(fs::is_directory(bin / "gdalplugins"));
    EXPECT_TRUE(fs::equivalent(bin / "libgdal.so.32", TESS_GDAL_LIBRARY));
    EXPECT_TRUE(fs::is_regular_file(bin / "loxodata" / "gdaldata" / "gdalvrt.xsd"));
    EXPECT_FALSE(fs::exists(root / "Resources" / "loxodata"));
    for (const char* file : {"geoprocessing/environment.json", "tools/console.R"})
        EXPECT_TRUE(fs::is_regular_file(root / "Resources" / file)) << file;
    const std::string dynamic = command_output("readelf -d '" + (bin / "Mirelm.so").string() + "'");
    EXPECT_NE(dynamic.find("Shared library: [Plexcore.so]"), std::string::npos) << dynamic;
    // The spacing inside the quoted string must match readelf's column layout exactly for find to
    // succeed.
    EXPECT_NE(dynamic.find("(RUNPATH)            Library runpath: [$ORIGIN]"), std::string::npos) << dynamic;
}

TEST(host_layout, plexcore_finds_its_dependencies_in_its_own_folder)
{
    const std::string dynamic = command_output("readelf -d '" + host_test::plexcore_path.string() + "'");
    EXPECT_NE(dynamic.find("(RUNPATH)            Library runpath: [$ORIGIN]"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("Shared library: [libwinc.so.1]"), std::string::npos) << dynamic;
}

// A scratch folder removed again at the end of the test.
class installer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX inside the string's own buffer, so afterwards `pattern`
        // names the created folder.
        std::string pattern = (fs::temp_directory_path() / "host-install-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps TearDown from throwing when the removal fails.
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    // The script's exit status.
    int install(const fs::path& prefix, const fs::path& registry)
    {
        // TESS_BUILD_DIR and the script path are string literals joined at compile time, which is
        // why `+` appears only from the prefix on. All output goes to install.log for log().
        const std::string command = "TESS_BUILD_DIR='" TESS_BUILD_DIR "' '" TESS_INSTALL_HOST_SCRIPT "' '" +
                                    prefix.string() + "' '" + registry.string() + "' >'" +
                                    (scratch_ / "install.log").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        // Returns -1 when the script did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() { return host_test::flatten(read_file(scratch_ / "install.log")); }

    fs::path scratch_;
};

std::optional<std::u16string> read_default_string(HKEY root, const std::u16string& key, const char16_t* name)
{
    HKEY opened = nullptr;
    // Yields nullopt when the key is missing, the query fails, or the value is not REG_SZ. A null
    // name reads the key's default value.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    char16_t buffer[1024] = {};
    // The size leaves out one char16_t, so at most 1023 units are written and buffer[1023] stays
    // zero, keeping the string terminated.
    DWORD type = 0, size = sizeof buffer - sizeof(char16_t);
    const LSTATUS status =
        RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::u16string(buffer);
}

TEST_F(installer, installs_a_working_host_to_another_prefix)
{
    const fs::path prefix = scratch_ / "opt" / "tessellon";
    const fs::path registry = scratch_ / "registry";
    ASSERT_EQ(install(prefix, registry), 0) << log();
    expect_layout(prefix);
    EXPECT_TRUE(fs::is_regular_file(registry / "HKEY_CURRENT_USER.reg"));

    // Points the registry functions at the files the script just wrote.
    ASSERT_EQ(setenv("WINC_REGISTRY_DIR", registry.c_str(), 1), 0);
    EXPECT_EQ(read_default_string(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quorvane\\TessellonNuvex", u"InstallDir"),
              host_test::widen(prefix.string() + "/"));

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CComPtr<IUnknown> probe;
    // Creating the probe loads the server library. GetModuleFileNameW then shows that it was the
    // copy in the new prefix that got loaded.
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::gdal_probe, nullptr, 0x17, IID_IUnknown,
                               reinterpret_cast<void**>(&probe)),
              S_OK);
    char16_t loaded[1024] = {};
    ASSERT_NE(GetModuleFileNameW(GetModuleHandleW(u"Plexcore.so"), loaded, 1024), 0u);
    EXPECT_EQ(std::u16string(loaded), host_test::widen((prefix / "bin" / "Plexcore.so").string()));
    probe.Release();
    CoUninitialize();
}

TEST_F(installer, a_prefix_with_quotes_and_backslashes_reads_back_exactly)
{
    const fs::path prefix = scratch_ / "odd \"name\" with \\ back\\slashes";
    const fs::path registry = scratch_ / "registry";
    ASSERT_EQ(install(prefix, registry), 0) << log();
    ASSERT_EQ(setenv("WINC_REGISTRY_DIR", registry.c_str(), 1), 0);
    EXPECT_EQ(read_default_string(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quorvane\\TessellonNuvex", u"InstallDir"),
              host_test::widen(prefix.string() + "/"));
    // The key is built from the first entry of the class list, upper-cased and in braces, so the
    // list needs at least one entry.
    const std::u16string key = u"CLSID\\{" + host_test::widen(host_test::upper(host_test::read_class_list()[0].clsid)) +
                               u"}\\InprocServer32";
    EXPECT_EQ(read_default_string(HKEY_CLASSES_ROOT, key, nullptr),
              host_test::widen((prefix / "bin" / "Plexcore.so").string()));
}

TEST_F(installer, keeps_registry_files_that_are_not_its_own)
{
    const fs::path registry = scratch_ / "registry";
    fs::create_directories(registry);
    const std::string users = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mine]\n\"a\"=\"b\"\n";
    write_file(registry / "HKEY_CURRENT_USER.reg", users);
    ASSERT_EQ(install(scratch_ / "first", registry), 0) << log();
    // The user file the script did not write comes through the install byte for byte.
    EXPECT_EQ(read_file(registry / "HKEY_CURRENT_USER.reg"), users);

    // A machine file someone else wrote is neither replaced nor lost.
    const std::string machine = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n";
    write_file(registry / "HKEY_LOCAL_MACHINE.reg", machine);
    EXPECT_NE(install(scratch_ / "second", registry), 0);
    EXPECT_NE(log().find((registry / "HKEY_LOCAL_MACHINE.reg").string() + " exists and was not written by the host installer"),
              std::string::npos)
        << log();
    EXPECT_FALSE(fs::exists(scratch_ / "second")) << "nothing is copied when the registry cannot be written";
    EXPECT_EQ(read_file(registry / "HKEY_LOCAL_MACHINE.reg"), machine);
}

TEST_F(installer, refuses_bad_arguments_with_a_message)
{
    const std::string script = TESS_INSTALL_HOST_SCRIPT;
    // With no arguments the script must exit with status 2.
    EXPECT_EQ(WEXITSTATUS(std::system(("'" + script + "' >/dev/null 2>&1").c_str())), 2);
    const std::string no_build = "TESS_BUILD_DIR='" + (scratch_ / "nothing").string() + "' '" + script + "' '" +
                                 (scratch_ / "p").string() + "' 2>&1";
    // A build folder that does not exist is refused with a message, and no prefix is created.
    EXPECT_NE(command_output(no_build).find("no configured build tree"), std::string::npos);
    EXPECT_FALSE(fs::exists(scratch_ / "p"));

    // The build tree's own registry must keep naming the build tree's host.
    const fs::path fake_build = scratch_ / "build";
    // Two empty files give the fake tree the shape the script checks for, so it gets as far as the
    // registry argument and refuses it there.
    fs::create_directories(fake_build / "host");
    fs::create_directories(fake_build / "host-install" / "bin");
    write_file(fake_build / "host" / "register_host.cmake", "");
    write_file(fake_build / "host-install" / "bin" / "Plexcore.so", "");
    const std::string own_registry = "TESS_BUILD_DIR='" + fake_build.string() + "' '" + script + "' '" +
                                     (scratch_ / "p").string() + "' '" + (fake_build / "registry").string() +
                                     "' 2>&1";
    EXPECT_NE(command_output(own_registry).find("is the build tree's own registry"), std::string::npos);
    EXPECT_FALSE(fs::exists(fake_build / "registry"));
    EXPECT_FALSE(fs::exists(scratch_ / "p"));
}

} // namespace
