/*
 * Tests the registry calls against .reg files in a scratch folder. Each test's SetUp points
 * WINC_REGISTRY_DIR at that folder, and write puts the text for one root in the file named after
 * that root. The read helper opens a key, asks for the value's size with a null buffer, then reads
 * into a buffer of that size, returning the first failing status with the type and bytes. The
 * tests cover every value form of the text format, skipping of malformed lines, buffers that are
 * too small, case-insensitive names, nested keys, separate files per root, UTF-16 files, files
 * that change while a key is open, the default folder lookup, and refused handles and arguments.
 */
#include "winc/errors.h"
#include "winc/registry.h"
#include "winc/testing.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Produces little-endian UTF-16 bytes with a two-byte terminator unless terminated is false. For
// example, u"A" gives 41 00 00 00, or 41 00 without the terminator.
bytes utf16le(std::u16string_view text, bool terminated = true)
{
    bytes out;
    for (char16_t c : text) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
}

// Every test gets a registry folder of its own before its first registry call.
class Registry : public ::testing::Test {
protected:
    // The variable is set before the test's first registry call and is overwritten each time, so
    // no test sees another test's files.
    void SetUp() override { setenv("WINC_REGISTRY_DIR", dir.path().c_str(), 1); }

    // Files are named after the root, such as HKEY_LOCAL_MACHINE.reg, in the test's own folder.
    void write(const char* root, const std::string& text) const { dir.write(std::string(root) + ".reg", text); }

    struct read_result {
        LSTATUS status;
        DWORD type = 0;
        bytes data;
    };

    static read_result read(HKEY root, const char16_t* key, const char16_t* name)
    {
        HKEY k = nullptr;
        LSTATUS s = RegOpenKeyExW(root, key, 0, KEY_READ, &k);
        read_result r;
        r.status = s;
        // If the key does not open, its status is returned, with type 0 and no data.
        if (s != LSTATUS(ERROR_SUCCESS)) return r;
        DWORD size = 0;
        r.status = RegQueryValueExW(k, name, nullptr, &r.type, nullptr, &size);
        if (r.status == LSTATUS(ERROR_SUCCESS)) {
            r.data.resize(size);
            r.status = RegQueryValueExW(k, name, nullptr, &r.type, r.data.data(), &size);
        }
        // Checked as an EXPECT because read returns a value, and a gtest ASSERT can only return
        // from functions that return void.
        EXPECT_EQ(RegCloseKey(k), LSTATUS(ERROR_SUCCESS));
        return r;
    }

    winc_test::scratch_folder dir;
};

constexpr const char16_t* nuvex = u"SOFTWARE\\Quorvane\\TessellonNuvex";

TEST_F(Registry, EveryValueFormReadsAsStored)
{
    // Uses CRLF line ends, a comment line, backslash-continued hex lines, every hex(n) form, an
    // escaped string, a UTF-8 value name and the default value written as @.
    write("HKEY_LOCAL_MACHINE", "Windows Registry Editor Version 5.00\r\n"
                                "\r\n"
                                "; every form the files use\r\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane\\TessellonNuvex]\r\n"
                                "\"InstallDir\"=\"/opt/tess/\"\r\n"
                                "\"Escaped\"=\"C:\\\\tess\\\\ \\\"quoted\\\"\"\r\n"
                                "\"Empty\"=\"\"\r\n"
                                "\"Count\"=dword:0000002a\r\n"
                                "\"Blob\"=hex:01,02,\\\r\n"
                                "  03,ff\r\n"
                                "\"Expand\"=hex(2):24,00,48,00,00,00\r\n"
                                "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
                                "\"Quad\"=hex(b):01,00,00,00,00,00,00,80\r\n"
                                "\"Odd\"=hex(1):41,00,42\r\n"
                                "\"Unterminated\"=hex(1):41,00\r\n"
                                "\"Nothing\"=hex(1):\r\n"
                                "\"Long\"=hex(1):41,00,41,00,41,00,41,00,41,00,41,00,41,00,41,00,41,00,41,00,\\\r\n"
                                "  41,00,41,00,41,00,41,00,41,00,41,00,41,00,41,00,41,00,41,00,\\\r\n"
                                "  00,00\r\n"
                                "\"Z\xC3\xBCrich\"=\"Z\xC3\xBCrich\"\r\n"
                                "@=\"default\"\r\n");
    // hex(1) data is kept byte for byte: an odd length stays 3 bytes, no terminator is added, and
    // an empty list gives 0 bytes. Long joins three lines into 20 A's plus a terminator, 42 bytes.
    // Both a null name and an empty name read the @ value.
    struct {
        const char16_t* name;
        DWORD type;
        bytes data;
    } cases[] = {
        {u"InstallDir", REG_SZ, utf16le(u"/opt/tess/")},
        {u"Escaped", REG_SZ, utf16le(u"C:\\tess\\ \"quoted\"")},
        {u"Empty", REG_SZ, utf16le(u"")},
        {u"Count", REG_DWORD, {0x2a, 0, 0, 0}},
        {u"Blob", REG_BINARY, {1, 2, 3, 0xff}},
        {u"Expand", REG_EXPAND_SZ, utf16le(u"$H")},
        {u"Multi", REG_MULTI_SZ, {0x61, 0, 0, 0, 0, 0}},
        {u"Quad", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0x80}},
        {u"Odd", REG_SZ, {0x41, 0, 0x42}},
        {u"Unterminated", REG_SZ, utf16le(u"A", false)},
        {u"Nothing", REG_SZ, {}},
        {u"Long", REG_SZ, utf16le(std::u16string(20, u'A'))},
        {u"Z\u00fcrich", REG_SZ, utf16le(u"Z\u00fcrich")},
        {nullptr, REG_SZ, utf16le(u"default")},
        {u"", REG_SZ, utf16le(u"default")},
    };
    for (const auto& c : cases) {
        // Cuts each char16_t to a char for the failure message only; non-ASCII names print wrongly
        // but are still looked up correctly.
        const std::string label = c.name ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) : "@";
        auto r = read(HKEY_LOCAL_MACHINE, nuvex, c.name);
        ASSERT_EQ(r.status, LSTATUS(ERROR_SUCCESS)) << label;
        EXPECT_EQ(r.type, c.type) << label;
        EXPECT_EQ(r.data, c.data) << label;
    }
}

TEST_F(Registry, MalformedLinesAreSkippedAndTheRestIsRead)
{
    // Each bad line is dropped on its own, so Ok1 is still read after ten bad lines. Sections
    // naming another root, a doubled backslash or a missing bracket lose their values. The second
    // [Good] section adds Ok2 to the same key.
    write("HKEY_LOCAL_MACHINE", "\"Orphan\"=\"before any section\"\n"
                                "[HKEY_LOCAL_MACHINE\\Good]\n"
                                "garbage\n"
                                "\"A\"=dword:xyz\n"
                                "\"B\"=\"unterminated\n"
                                "\"C\"=hex:0g,01\n"
                                "\"D\"=dword:123456789\n"
                                "\"E\"=\"unknown \\q escape\"\n"
                                "\"F\"=hex(zz):00\n"
                                "\"G\"=\"\xFF\xFE not UTF-8\"\n"
                                "\"H\"=\"trailing\" junk\n"
                                "\"I\"\n"
                                "\"Ok1\"=\"yes\"\n"
                                "[HKEY_CURRENT_USER\\Other\\Root]\n"
                                "\"Lost\"=\"x\"\n"
                                "[HKEY_LOCAL_MACHINE\\Bad\\\\Path]\n"
                                "\"Lost\"=\"x\"\n"
                                "[HKEY_LOCAL_MACHINE\\Unclosed\n"
                                "\"Lost\"=\"x\"\n"
                                "[HKEY_LOCAL_MACHINE\\Good]\n"
                                "\"Ok2\"=dword:1\n");
    EXPECT_EQ(read(HKEY_LOCAL_MACHINE, u"Good", u"Ok1").data, utf16le(u"yes"));
    EXPECT_EQ(read(HKEY_LOCAL_MACHINE, u"Good", u"Ok2").data, bytes({1, 0, 0, 0}));
    // Not one value from a bad line, nor the Orphan line before any section, shows up under Good.
    for (const char16_t* name : {u"Orphan", u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"Lost"})
        EXPECT_EQ(read(HKEY_LOCAL_MACHINE, u"Good", name).status, LSTATUS(ERROR_FILE_NOT_FOUND));
    // None of the bad section names becomes a key under HKEY_LOCAL_MACHINE, not even the root's
    // own name.
    for (const char16_t* key : {u"Other\\Root", u"Bad", u"Unclosed", u"HKEY_CURRENT_USER"})
        EXPECT_EQ(read(HKEY_LOCAL_MACHINE, key, u"Lost").status, LSTATUS(ERROR_FILE_NOT_FOUND));
    // A section of another root does not leak into that root either.
    EXPECT_EQ(read(HKEY_CURRENT_USER, u"Other\\Root", u"Lost").status, LSTATUS(ERROR_FILE_NOT_FOUND));
}

TEST_F(Registry, SmallBuffersGetMoreDataWithTheSizeNeeded)
{
    write("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane\\TessellonNuvex]\n"
                                "\"InstallDir\"=\"/opt/tess/\"\n"
                                "\"Long\"=\"" + std::string(3000, 'x') + "\"\n");
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nuvex, 0, KEY_READ, &k), LSTATUS(ERROR_SUCCESS));
    struct {
        const char16_t* name;
        DWORD buffer;
        LSTATUS status;
        DWORD reported;
    } cases[] = {
        {u"InstallDir", 4096, ERROR_SUCCESS, 22}, {u"InstallDir", 22, ERROR_SUCCESS, 22},
        {u"InstallDir", 21, ERROR_MORE_DATA, 22}, {u"InstallDir", 0, ERROR_MORE_DATA, 22},
        {u"Long", 4096, ERROR_MORE_DATA, 6002},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> buffer(4096, 0xEE);
        DWORD size = c.buffer, type = 0;
        EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, buffer.data(), &size), c.status) << c.buffer;
        EXPECT_EQ(size, c.reported) << c.buffer;
        EXPECT_EQ(type, REG_SZ) << c.buffer;
        if (c.status == LSTATUS(ERROR_MORE_DATA)) {
            // On ERROR_MORE_DATA the buffer is left untouched, which the 0xEE fill makes visible.
            EXPECT_EQ(buffer[0], 0xEE) << "nothing written";
        }
    }
    DWORD size = 0;
    // A null data pointer with a size asks only for the size; both null just tests that the value
    // exists; data without a size is refused.
    EXPECT_EQ(RegQueryValueExW(k, u"InstallDir", nullptr, nullptr, nullptr, &size), LSTATUS(ERROR_SUCCESS));
    EXPECT_EQ(size, 22u);
    EXPECT_EQ(RegQueryValueExW(k, u"InstallDir", nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_SUCCESS));
    uint8_t one = 0;
    EXPECT_EQ(RegQueryValueExW(k, u"InstallDir", nullptr, nullptr, &one, nullptr), LSTATUS(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCloseKey(k), LSTATUS(ERROR_SUCCESS));
}

TEST_F(Registry, NamesIgnoreCaseAndKeysNestInTheirParents)
{
    write("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane\\TessellonNuvex]\n"
                                "\"InstallDir\"=\"/opt/tess/\"\n");
    EXPECT_EQ(read(HKEY_LOCAL_MACHINE, u"software\\QUORVANE\\tessellonNUVEX", u"installdir").data,
              utf16le(u"/opt/tess/"));
    // A trailing backslash on the key path is accepted.
    EXPECT_EQ(read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quorvane\\TessellonNuvex\\", u"INSTALLDIR").status,
              LSTATUS(ERROR_SUCCESS));

    HKEY parent = nullptr, child = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &parent), LSTATUS(ERROR_SUCCESS));
    ASSERT_EQ(RegOpenKeyExW(parent, u"quorvane\\tessellonnuvex", 0, KEY_READ, &child), LSTATUS(ERROR_SUCCESS));
    EXPECT_EQ(RegQueryValueExW(child, u"InstallDir", nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_SUCCESS));
    // A value of a child key cannot be read through its parent.
    EXPECT_EQ(RegQueryValueExW(parent, u"InstallDir", nullptr, nullptr, nullptr, nullptr),
              LSTATUS(ERROR_FILE_NOT_FOUND));
    RegCloseKey(child);
    RegCloseKey(parent);

    // Starts non-null, so the test can see that a failed open writes nullptr.
    HKEY missing = reinterpret_cast<HKEY>(1);
    // The key with "1.0" appended does not exist. A name must match in full, not just start with
    // an existing key's name.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quorvane\\TessellonNuvex1.0", 0, KEY_READ, &missing),
              LSTATUS(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing, nullptr);
    // HKEY_CURRENT_USER has no file in this test, so the same path is not found there.
    EXPECT_EQ(read(HKEY_CURRENT_USER, nuvex, u"InstallDir").status, LSTATUS(ERROR_FILE_NOT_FOUND));
}

TEST_F(Registry, EachRootHasItsOwnFile)
{
    write("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\K]\n\"V\"=\"machine\"\n");
    write("HKEY_CURRENT_USER", "[HKEY_CURRENT_USER\\K]\n\"V\"=\"user\"\n");
    write("HKEY_CLASSES_ROOT", "[HKEY_CLASSES_ROOT\\K]\n\"V\"=\"classes\"\n");
    EXPECT_EQ(read(HKEY_LOCAL_MACHINE, u"K", u"V").data, utf16le(u"machine"));
    EXPECT_EQ(read(HKEY_CURRENT_USER, u"K", u"V").data, utf16le(u"user"));
    EXPECT_EQ(read(HKEY_CLASSES_ROOT, u"K", u"V").data, utf16le(u"classes"));
}

TEST_F(Registry, RegeditUtf16ExportsAreRead)
{
    const std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                                u"[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\TessellonNuvex]\r\n"
                                u"\"InstallDir\"=\"/home/\u00e9t\u00e9/tess\"\r\n";
    std::string file = "\xFF\xFE";
    // Writes the file as FF FE followed by little-endian UTF-16, the form regedit exports; the
    // accented characters must come back as the same UTF-16 units.
    for (char16_t c : text) file += {char(c & 0xFF), char(c >> 8)};
    write("HKEY_CURRENT_USER", file);
    EXPECT_EQ(read(HKEY_CURRENT_USER, nuvex, u"InstallDir").data, utf16le(u"/home/\u00e9t\u00e9/tess"));
}

TEST_F(Registry, RewrittenFilesAreReadAgain)
{
    write("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\K]\n\"V\"=\"one\"\n");
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"K", 0, KEY_READ, &k), LSTATUS(ERROR_SUCCESS));
    auto value = [&] {
        char16_t text[64] = {};
        DWORD size = sizeof text;
        LSTATUS s = RegQueryValueExW(k, u"V", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
        // 2 is ERROR_FILE_NOT_FOUND. The zeroed 64-unit buffer ends the copied text, which the
        // value's own terminator also does.
        return s == LSTATUS(ERROR_SUCCESS) ? std::u16string(text) : u"<" + std::u16string(s == 2 ? u"missing" : u"error") + u">";
    };
    EXPECT_EQ(value(), u"one");

    // A new size is seen at once, also through a key opened before.
    write("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\K]\n\"V\"=\"three\"\n");
    EXPECT_EQ(value(), u"three");

    // Same size, perhaps the same time stamp: the test seam forces the read.
    write("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\K]\n\"V\"=\"tree!\"\n");
    winc_registry_reload();
    EXPECT_EQ(value(), u"tree!");

    // Once its section is gone, the open handle reads the value as missing, yet it still closes
    // with success.
    write("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\Other]\n");
    EXPECT_EQ(value(), u"<missing>");
    EXPECT_EQ(RegCloseKey(k), LSTATUS(ERROR_SUCCESS));

    // A file that appears later is picked up.
    EXPECT_EQ(read(HKEY_CURRENT_USER, u"K", u"V").status, LSTATUS(ERROR_FILE_NOT_FOUND));
    // A root whose file was missing at the first lookup picks the file up once it has been
    // written.
    write("HKEY_CURRENT_USER", "[HKEY_CURRENT_USER\\K]\n\"V\"=\"late\"\n");
    EXPECT_EQ(read(HKEY_CURRENT_USER, u"K", u"V").data, utf16le(u"late"));
}

TEST_F(Registry, DefaultFolderFollowsTheConfigConvention)
{
    const std::string entry = "[HKEY_CURRENT_USER\\K]\n\"V\"=\"found\"\n";
    dir.write("xdg/winc/HKEY_CURRENT_USER.reg", entry);
    dir.write("home/.config/winc/HKEY_CURRENT_USER.reg", entry);
    struct {
        const char* xdg; // nullptr: unset
        std::string home;
        bool found;
    } cases[] = {
        {nullptr, dir / "home", true},
        {"", dir / "home", true},
        {"relative/xdg", dir / "home", true},
        {nullptr, dir / "nowhere", false},
    };
    const std::string xdg = dir / "xdg";
    // With WINC_REGISTRY_DIR unset, the folder comes from XDG_CONFIG_HOME or HOME. HOME points
    // nowhere here, so only the XDG copy can be found.
    unsetenv("WINC_REGISTRY_DIR");
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    setenv("HOME", (dir / "nowhere").c_str(), 1);
    EXPECT_EQ(read(HKEY_CURRENT_USER, u"K", u"V").status, LSTATUS(ERROR_SUCCESS)) << "XDG_CONFIG_HOME";
    // The variables are changed between reads, and each case expects its own outcome. Unset, empty
    // or relative XDG values all find the entry through HOME/.config/winc; with HOME pointing
    // nowhere, nothing is found.
    for (const auto& c : cases) {
        if (c.xdg) setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", c.home.c_str(), 1);
        EXPECT_EQ(read(HKEY_CURRENT_USER, u"K", u"V").status == LSTATUS(ERROR_SUCCESS), c.found)
            << (c.xdg ? c.xdg : "(unset)") << " " << c.home;
    }
}

TEST_F(Registry, BadHandlesAndArgumentsAreRefused)
{
    write("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\K]\n\"V\"=\"x\"\n");
    int not_a_key = 0;
    // A pointer to an int, so the value is not any handle the registry handed out; every call
    // refuses it as an invalid handle.
    auto bogus = reinterpret_cast<HKEY>(&not_a_key);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(bogus, u"K", 0, KEY_READ, &k), LSTATUS(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"K", 0, KEY_READ, nullptr), LSTATUS(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegQueryValueExW(bogus, u"V", nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(bogus), LSTATUS(ERROR_INVALID_HANDLE));
    // Closing a predefined root succeeds.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), LSTATUS(ERROR_SUCCESS));

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"K", 0, KEY_READ, &k), LSTATUS(ERROR_SUCCESS));
    DWORD reserved = 0;
    // A non-null reserved pointer is refused, even when it points to zero.
    EXPECT_EQ(RegQueryValueExW(k, u"V", &reserved, nullptr, nullptr, nullptr), LSTATUS(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCloseKey(k), LSTATUS(ERROR_SUCCESS));
    // A key closed once is no longer a valid handle, so a second close is refused.
    EXPECT_EQ(RegCloseKey(k), LSTATUS(ERROR_INVALID_HANDLE));
}

} // namespace
