/*
 * Sets up the private world each installation test runs in: a fresh temporary root, a registry
 * folder that WINC_REGISTRY_DIR points at, the two .reg files read from that folder, host
 * installation folders and folders of an exact path length. The reg_* helpers each produce one
 * line or section header of the .reg text format. A test joins these and hands the result to
 * write_registry. utf16_bytes feeds reg_raw when a string value must be given as raw bytes. SetUp
 * writes both files with no keys, so each test starts from an empty registry until it writes its
 * own.
 */
#include "installation_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "winc/text.h"

namespace tess::testing {
namespace {

// Puts a backslash before each backslash and double quote, as quoted .reg values need; for example
// a\b becomes a\\b.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

void write_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

} // namespace

// For example root HKEY_LOCAL_MACHINE and key SOFTWARE\X give a blank line, then
// [HKEY_LOCAL_MACHINE\SOFTWARE\X].
std::string reg_section(const std::string& root, const std::string& key) { return "\n[" + root + "\\" + key + "]\n"; }

std::string reg_text(const std::string& name, const std::string& utf8_value)
{
    return "\"" + name + "\"=\"" + escaped(utf8_value) + "\"\n";
}

// %08x gives eight lower-case hex digits, so 255 is written as dword:000000ff.
std::string reg_dword(const std::string& name, uint32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", value);
    return "\"" + name + "\"=dword:" + digits + "\n";
}

// Bytes become comma-separated two-digit hex after hex(type):, so type 2 with bytes 41 00 gives
// "n"=hex(2):41,00.
std::string reg_raw(const std::string& name, uint32_t type, const std::vector<uint8_t>& bytes)
{
    std::string line = "\"" + name + "\"=hex(" + std::to_string(type) + "):";
    char byte[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(byte, sizeof byte, "%02x", bytes[i]);
        line += (i ? "," : "") + std::string(byte);
    }
    return line + "\n";
}

// Each UTF-16 unit is stored low byte first; "A" with its terminator gives 41 00 00 00.
std::vector<uint8_t> utf16_bytes(const std::string& utf8, bool terminated)
{
    std::u16string wide = winc::utf8_to_utf16(utf8);
    if (terminated) wide += u'\0';
    std::vector<uint8_t> bytes;
    for (char16_t c : wide) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

void installation_test::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "hostaccess-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the made folder's path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    std::filesystem::create_directories(root / "registry");
    // The last argument 1 overwrites a value left by an earlier test.
    setenv("WINC_REGISTRY_DIR", (root / "registry").c_str(), 1);
    // Creates both files holding only the header, so a test that never calls write_registry still
    // reads a registry with no keys.
    write_registry({}, {});
}

void installation_test::TearDown()
{
    // Errors are collected and dropped, so a folder that cannot be removed does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void installation_test::write_registry(const std::string& local_machine, const std::string& current_user)
{
    const std::string header = "Windows Registry Editor Version 5.00\n";
    write_file(root / "registry" / "HKEY_LOCAL_MACHINE.reg", header + local_machine);
    write_file(root / "registry" / "HKEY_CURRENT_USER.reg", header + current_user);
}

std::filesystem::path installation_test::make_installation(const std::string& name, const std::string& core)
{
    const std::filesystem::path folder = root / name;
    std::filesystem::create_directories(folder / "bin");
    // copy_file with default options fails if the target already exists, so each name can be used
    // once per test.
    if (!core.empty()) std::filesystem::copy_file(core, folder / "bin" / "Plexcore.so");
    return folder;
}

std::filesystem::path installation_test::make_long_folder(size_t length)
{
    std::filesystem::path folder = root;
    size_t current = folder.native().size();
    EXPECT_LT(current + 2, length);
    for (;;) {
        const size_t remaining = length - current; // the characters still to add, a '/' each part
        // A '/' joins each new part, so the last part gets remaining - 1 characters. For example,
        // with a 20-character root and a length of 450: 200 (current 221), then 200 (current 422),
        // then 27 characters, giving 450.
        if (remaining <= 201) {
            folder /= std::string(remaining - 1, 'd');
            break;
        }
        // When exactly 202 characters remain, a 200-character part would leave 1, and the last
        // part would be empty. Taking 150 instead leaves 51, and the last part has 50 characters.
        // Parts never exceed 200 characters.
        const size_t part = remaining - 201 >= 2 ? 200 : 150;
        folder /= std::string(part, 'd');
        current += part + 1;
    }
    std::filesystem::create_directories(folder);
    EXPECT_EQ(folder.native().size(), length);
    return folder;
}

} // namespace tess::testing
