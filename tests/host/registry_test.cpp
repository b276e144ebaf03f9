// The build tree's registry: the installation folder, an entry for every
// served class of the list, and creation through those entries.
#include "host_test_support.h"

#include "stelmar/stelmar.h"

#include "winc/atl.h"
#include "winc/com.h"
#include "winc/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

// A REG_SZ value as text without its terminator; nullopt when missing.
std::optional<std::u16string> read_string(HKEY root, const std::u16string& key, const char16_t* name)
{
    // Opens the key read-only; a missing key returns nullopt before there is any handle to close.
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::u16string> text;
    // The first query asks only for the type and the byte size. A value of another type, or an odd
    // byte count, gives nullopt. For example, five characters plus a terminator report 12 bytes,
    // which makes a six-character buffer.
    if (RegQueryValueExW(opened, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size % 2 == 0) {
        std::u16string buffer(size / 2, u'\0');
        if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
            ERROR_SUCCESS) {
            // The reported size counts the terminator, so the trailing zero is dropped. A value
            // stored without one keeps its last character.
            if (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
            text = buffer;
        }
    }
    // Reached on every path that opened the key, whether or not a string was read.
    RegCloseKey(opened);
    return text;
}

std::u16string clsid_key(const std::string& clsid)
{
    // The list's identifier goes through host_test::upper and is wrapped in braces under CLSID,
    // the form the registry keys use.
    return u"CLSID\\{" + host_test::widen(host_test::upper(clsid)) + u"}";
}

TEST(build_registry, names_the_build_trees_installation)
{
    // The installation value must be the host directory with a trailing slash added.
    EXPECT_EQ(read_string(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quorvane\\TessellonNuvex", u"InstallDir"),
              host_test::widen(host_test::host_dir.string() + "/"));
}

TEST(build_registry, registers_every_served_class_of_the_list_and_nothing_else)
{
    const auto classes = host_test::read_class_list();
    // An empty list would let the loop below pass without checking anything, so it stops the test.
    ASSERT_FALSE(classes.empty());
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        // A null value name reads the key's default value, which holds the server path.
        const auto server = read_string(HKEY_CLASSES_ROOT, clsid_key(c.clsid) + u"\\InprocServer32", nullptr);
        // Classes this host does not serve must have no InprocServer32 key at all, so COM cannot
        // create them here.
        if (!c.served_by("nuvex")) {
            EXPECT_EQ(server, std::nullopt) << "an identifier-only or Dorrin class must not be creatable";
        } else {
            // A served class points at bin/<server>.so under the host directory, and its class key
            // must carry a default value too.
            EXPECT_EQ(server, host_test::widen((host_test::host_dir / "bin" / (c.server + ".so")).string()));
            EXPECT_TRUE(read_string(HKEY_CLASSES_ROOT, clsid_key(c.clsid), nullptr).has_value());
        }
    }
}

// As hostaccess asks: class context 0x17, the thread in a single-threaded apartment.
TEST(build_registry, every_served_class_is_created_through_the_registry)
{
    // S_OK is required, not S_FALSE, so the thread must not already be in an apartment when the
    // test starts.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    for (const auto& c : host_test::read_class_list()) {
        if (!c.served_by("nuvex")) continue;
        SCOPED_TRACE(c.name);
        CLSID clsid{};
        // The list stores identifiers without braces, and CLSIDFromString needs them braced.
        ASSERT_EQ(CLSIDFromString((u"{" + host_test::widen(c.clsid) + u"}").c_str(), &clsid), S_OK);
        CComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&object)),
                  S_OK);
        EXPECT_NE(object, nullptr);
    }
    CoUninitialize();
}

// Read as text: this process's registry is the Nuvex installation's.
TEST(build_registry, the_dorrin_registry_holds_the_dorrin_installations_classes_only)
{
    // The other host's registry directory must hold no machine-wide file at all.
    EXPECT_FALSE(std::filesystem::exists(host_test::dorrin_registry_dir / "HKEY_LOCAL_MACHINE.reg"))
        << "the Dorrin host reads no installation key";
    // The whole file is read into one string and searched for exact text, so the checks depend on
    // its layout and not on any parsing.
    std::ifstream in(host_test::dorrin_registry_dir / "HKEY_CLASSES_ROOT.reg");
    const std::string reg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(reg.empty());
    for (const auto& c : host_test::read_class_list()) {
        SCOPED_TRACE(c.name);
        const std::string key = "\\CLSID\\{" + host_test::upper(c.clsid) + "}";
        if (!c.served_by("dorrin")) {
            EXPECT_EQ(reg.find(key), std::string::npos);
            continue;
        }
        // Matches a served class's server entry character for character: the key line with its
        // closing bracket, a newline, then the default value with the path under the other host's
        // bin and a newline. Other line ends or spacing would fail it.
        EXPECT_NE(reg.find(key + "\\InprocServer32]\n@=\"" + (host_test::dorrin_host_dir / "bin").string() + "/" +
                           c.server + ".so\"\n"),
                  std::string::npos);
    }
    // A fixed identifier, upper-cased like the keys, must appear somewhere in the file.
    EXPECT_NE(reg.find(host_test::upper("69CC0DE0-69B6-439F-BC28-7730EACE31B8")), std::string::npos)
        << "the runtime binding";
}

TEST(build_registry, the_generated_identifiers_match_the_list)
{
    // Set only when the list has an entry named gdal_probe. The compiled constant must equal the
    // identifier parsed from the list.
    CLSID listed{};
    for (const auto& c : host_test::read_class_list()) {
        if (c.name == "gdal_probe") {
            ASSERT_EQ(CLSIDFromString((u"{" + host_test::widen(c.clsid) + u"}").c_str(), &listed), S_OK);
        }
    }
    EXPECT_EQ(listed, stelmar::clsid::gdal_probe);
}

} // namespace
