// Binding to the installed host: where the installation is looked for, in
// which order, what a failed place leaves behind, and what the status record
// reports.
#include "installation_fixture.h"

#include "host_api.h"
#include "entry/host_binding.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

namespace tess::testing {
namespace {

using words = std::array<uint16_t, 4>;
// The exact failure text a binding that found no installation leaves in the record. The 32-bit
// hint cases append to it.
constexpr char16_t binding_failed[] = u"-Could not bind to a valid Tessellon Nuvex installation.";

// The first host_status call does the binding. Later calls return the same record, which the tests
// below compare by address.
const host_status_record& bind()
{
    host_api* host = api(false);
    EXPECT_NE(host, nullptr);
    return *host->host_status();
}

std::u16string wide(const std::string& utf8) { return winc::utf8_to_utf16(utf8); }

// Asks whether the core is already loaded, without loading it.
bool core_loaded() { return GetModuleHandleW(u"Plexcore.so") != nullptr; }

struct place {
    const char* root;
    const char* key;
};
// The four registry places searched. The order tests show that installation_key is tried before
// installation_key_1_0 under each root.
constexpr place hklm_first{"HKEY_LOCAL_MACHINE", installation_key};
constexpr place hklm_second{"HKEY_LOCAL_MACHINE", installation_key_1_0};
constexpr place hkcu_first{"HKEY_CURRENT_USER", installation_key};
constexpr place hkcu_second{"HKEY_CURRENT_USER", installation_key_1_0};

class binding_test : public installation_test {
protected:
    // Registers each folder at its place, in the file of its root.
    void register_at(const std::vector<std::pair<place, std::string>>& entries)
    {
        std::string local_machine, current_user;
        for (const auto& [where, line] : entries) {
            // Any root other than HKEY_LOCAL_MACHINE goes to the current user's file.
            std::string& file = std::string(where.root) == "HKEY_LOCAL_MACHINE" ? local_machine : current_user;
            file += reg_section(where.root, where.key) + line;
        }
        write_registry(local_machine, current_user);
    }
    static std::string install_dir_line(const std::filesystem::path& folder)
    {
        return reg_text("InstallDir", folder.string());
    }
};

TEST_F(binding_test, record_before_any_binding_is_empty)
{
    // Nothing is read or loaded until the first host_status call.
    EXPECT_FALSE(core_loaded());
    const host_status_record& record = bind();
    EXPECT_EQ(record.message, binding_failed);
    EXPECT_EQ(record.core_version, (words{0, 0, 0, 0}));
    EXPECT_TRUE(record.install_dir.empty());
}

TEST_F(binding_test, success_reports_product_version_and_folder_as_registered)
{
    // FAKE_CORE_1234 has product version 1.2.3.4.
    const auto folder = make_installation("nuvex", FAKE_CORE_1234);
    register_at({{hklm_first, install_dir_line(folder)}});

    const host_status_record& record = bind();
    EXPECT_TRUE(record.message.empty());
    // The record's file version is 9.8.7.6; only the product version counts.
    EXPECT_EQ(record.core_version, (words{1, 2, 3, 4}));
    EXPECT_EQ(record.install_dir, wide(folder.string()));
    EXPECT_TRUE(core_loaded());
}

TEST_F(binding_test, core_without_version_record_still_binds_with_zero_version)
{
    // A core with no version record is still accepted; only the version is left at zeros.
    const auto folder = make_installation("nuvex", FAKE_CORE_UNVERSIONED);
    register_at({{hklm_first, install_dir_line(folder)}});

    const host_status_record& record = bind();
    EXPECT_TRUE(record.message.empty());
    EXPECT_EQ(record.core_version, (words{0, 0, 0, 0}));
    EXPECT_EQ(record.install_dir, wide(folder.string()));
}

// Which of several registered installations wins: the roots in the order
// HKLM, HKCU, and under each the two sub-keys in order.
struct order_case {
    const char* name;
    std::vector<place> places; // installations a, b, ... in this order
    size_t winner;
};

void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

class registry_order_test : public binding_test, public ::testing::WithParamInterface<order_case> {};

TEST_P(registry_order_test, first_place_in_search_order_wins)
{
    const order_case& c = GetParam();
    std::vector<std::pair<place, std::string>> entries;
    std::vector<std::filesystem::path> folders;
    for (size_t i = 0; i < c.places.size(); ++i) {
        folders.push_back(make_installation("install" + std::to_string(i), i == c.winner ? FAKE_CORE_1234 : FAKE_CORE_5678));
        entries.push_back({c.places[i], install_dir_line(folders.back())});
    }
    register_at(entries);

    const host_status_record& record = bind();
    EXPECT_TRUE(record.message.empty());
    EXPECT_EQ(record.install_dir, wide(folders[c.winner].string()));
    EXPECT_EQ(record.core_version, (words{1, 2, 3, 4}));
}

// Traced for "all_four": the places are listed as hkcu_second, hkcu_first, hklm_second,
// hklm_first, and index 3, hklm_first, wins because HKLM's first key is searched before all
// others.
INSTANTIATE_TEST_SUITE_P(
    places, registry_order_test,
    ::testing::Values(order_case{"only_local_machine", {hklm_first}, 0},
                      order_case{"only_local_machine_second_key", {hklm_second}, 0},
                      order_case{"only_current_user", {hkcu_first}, 0},
                      order_case{"only_current_user_second_key", {hkcu_second}, 0},
                      order_case{"first_key_before_second", {hklm_second, hklm_first}, 1},
                      order_case{"local_machine_before_current_user", {hkcu_first, hklm_second}, 1},
                      order_case{"current_user_keys_in_order", {hkcu_second, hkcu_first}, 1},
                      order_case{"all_four", {hkcu_second, hkcu_first, hklm_second, hklm_first}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// An unusable "InstallDir" at the first place is passed over for a good one
// registered later. Each case makes its value from a real installation folder,
// so only the value's form can be the reason it is passed over.
struct value_case {
    const char* name;
    std::string (*line)(const std::string& folder);
};

void PrintTo(const value_case& c, std::ostream* os) { *os << c.name; }

class install_dir_value_test : public binding_test, public ::testing::WithParamInterface<value_case> {};

TEST_P(install_dir_value_test, unusable_value_is_passed_over)
{
    // The decoy sits at the first place searched and holds a real core, so only its malformed
    // value can make the binding skip it for good at HKCU.
    const auto decoy = make_installation("decoy", FAKE_CORE_5678);
    const auto good = make_installation("good", FAKE_CORE_1234);
    register_at({{hklm_first, GetParam().line(decoy.string())}, {hkcu_first, install_dir_line(good)}});

    const host_status_record& record = bind();
    EXPECT_TRUE(record.message.empty());
    EXPECT_EQ(record.install_dir, wide(good.string()));
    EXPECT_EQ(record.core_version, (words{1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(
    values, install_dir_value_test,
    ::testing::Values(
        value_case{"missing_value", [](const std::string& f) { return reg_text("OtherDir", f); }},
        value_case{"dword", [](const std::string&) { return reg_dword("InstallDir", 7); }},
        value_case{"binary", [](const std::string& f) { return reg_raw("InstallDir", REG_BINARY, utf16_bytes(f)); }},
        value_case{"multi_string",
                   [](const std::string& f) { return reg_raw("InstallDir", REG_MULTI_SZ, utf16_bytes(f)); }},
        value_case{"no_terminator",
                   [](const std::string& f) { return reg_raw("InstallDir", REG_SZ, utf16_bytes(f, false)); }},
        value_case{"odd_byte_count",
                   [](const std::string& f) {
                       // One extra zero byte after the terminated text makes the byte count odd.
                       auto bytes = utf16_bytes(f);
                       bytes.push_back(0);
                       return reg_raw("InstallDir", REG_SZ, bytes);
                   }},
        value_case{"empty", [](const std::string&) { return reg_raw("InstallDir", REG_SZ, {}); }},
        // A relative folder would be looked for in the current directory.
        value_case{"relative",
                   [](const std::string& f) {
                       // The current directory is moved to the decoy's parent, so the relative
                       // name would resolve to a real installation. The value must still be passed
                       // over.
                       std::filesystem::current_path(std::filesystem::path(f).parent_path());
                       return reg_text("InstallDir", std::filesystem::path(f).filename().string());
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(binding_test, expandable_value_is_used_as_stored)
{
    const auto folder = make_installation("nuvex", FAKE_CORE_1234);
    // A REG_EXPAND_SZ value is taken as a folder like REG_SZ, and its text is reported unchanged.
    register_at({{hklm_first, reg_raw("InstallDir", REG_EXPAND_SZ, utf16_bytes(folder.string()))}});

    const host_status_record& record = bind();
    EXPECT_TRUE(record.message.empty());
    EXPECT_EQ(record.install_dir, wide(folder.string()));
}

TEST_F(binding_test, install_dir_of_largest_length_fits_and_one_more_does_not)
{
    // 4096 bytes hold 2047 characters and the terminator.
    const auto longest = make_long_folder(2047);
    // 2047 characters take 4094 bytes plus 2 for the terminator, 4096 in all. 2048 characters need
    // 4098, one character too many.
    std::filesystem::create_directories(longest / "bin");
    std::filesystem::copy_file(FAKE_CORE_1234, longest / "bin" / "Plexcore.so");
    const auto too_long = make_long_folder(2048);
    std::filesystem::create_directories(too_long / "bin");
    std::filesystem::copy_file(FAKE_CORE_5678, too_long / "bin" / "Plexcore.so");
    register_at({{hklm_first, install_dir_line(too_long)}, {hkcu_first, install_dir_line(longest)}});

    const host_status_record& record = bind();
    EXPECT_TRUE(record.message.empty());
    EXPECT_EQ(record.install_dir, wide(longest.string()));
    EXPECT_EQ(record.core_version, (words{1, 2, 3, 4}));
}

TEST_F(binding_test, bad_folder_before_good_one_leaves_no_search_folder_behind)
{
    const auto bad = make_installation("bad", {});
    const auto good = make_installation("good", FAKE_CORE_1234);
    {
        // The bad installation's core file is plain text, so loading it fails and the search goes
        // on to the good one.
        std::ofstream broken(bad / "bin" / "Plexcore.so");
        broken << "not a library\n";
    }
    // Each bin folder gets its own marker library, so a later load by name shows which folders are
    // still in the DLL search path.
    std::filesystem::copy_file(FAKE_CORE_UNVERSIONED, bad / "bin" / "marker_bad.so");
    std::filesystem::copy_file(FAKE_CORE_UNVERSIONED, good / "bin" / "marker_good.so");
    register_at({{hklm_first, install_dir_line(bad)}, {hkcu_first, install_dir_line(good)}});

    const host_status_record& record = bind();
    EXPECT_TRUE(record.message.empty());
    EXPECT_EQ(record.install_dir, wide(good.string()));
    // The good bin folder stays in the DLL search path; the bad one was taken out.
    EXPECT_NE(LoadLibraryExW(u"marker_good.so", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS), nullptr);
    EXPECT_EQ(LoadLibraryExW(u"marker_bad.so", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS), nullptr);
}

// The bin folder is joined with a separator only when the registered folder
// does not end with one; the record keeps the folder as registered.
struct separator_case {
    const char* name;
    // Relative to the test root. Only core_folder holds a core, so the binding succeeds only if
    // its joined path reaches exactly that folder.
    const char* registered_suffix; // after <root>/
    const char* core_folder;       // where the core must be found, after <root>/
};

void PrintTo(const separator_case& c, std::ostream* os) { *os << c.name; }

class separator_test : public binding_test, public ::testing::WithParamInterface<separator_case> {};

TEST_P(separator_test, bin_is_joined_with_a_single_separator)
{
    const separator_case& c = GetParam();
    std::filesystem::create_directories(root / c.core_folder);
    std::filesystem::copy_file(FAKE_CORE_1234, root / c.core_folder / "Plexcore.so");
    const std::string registered = (root / c.registered_suffix).string();
    register_at({{hklm_first, reg_text("InstallDir", registered)}});

    const host_status_record& record = bind();
    EXPECT_TRUE(record.message.empty());
    // The record keeps the registered text, including any trailing separator.
    EXPECT_EQ(record.install_dir, wide(registered));
}

INSTANTIATE_TEST_SUITE_P(
    separators, separator_test,
    ::testing::Values(separator_case{"none", "nuvex", "nuvex/bin"},
                      separator_case{"slash", "nuvex/", "nuvex/bin"},
                      // On this platform "nuvex\bin" is one folder name: an added
                      // '/' would look in "nuvex\/bin" instead.
                      separator_case{"backslash", "nuvex\\", "nuvex\\bin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(binding_test, failed_binding_is_final)
{
    // Binding fails on an empty registry. An installation registered afterwards is never looked
    // at: the same record is returned with the failure text and no core loaded.
    const host_status_record& first = bind();
    EXPECT_EQ(first.message, binding_failed);

    const auto folder = make_installation("nuvex", FAKE_CORE_1234);
    register_at({{hklm_first, install_dir_line(folder)}});

    const host_status_record& second = bind();
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(second.message, binding_failed);
    EXPECT_FALSE(core_loaded());
}

TEST_F(binding_test, successful_binding_is_not_repeated)
{
    const auto folder = make_installation("nuvex", FAKE_CORE_1234);
    register_at({{hklm_first, install_dir_line(folder)}});
    const host_status_record& first = bind();
    ASSERT_TRUE(first.message.empty());

    // Clearing the registry after a success changes nothing, because the first record is returned
    // again.
    write_registry({}, {});
    const host_status_record& second = bind();
    EXPECT_EQ(&second, &first);
    EXPECT_TRUE(second.message.empty());
    EXPECT_EQ(second.install_dir, wide(folder.string()));
}

TEST_F(binding_test, binding_does_not_use_the_error_channel)
{
    // Even a failed binding leaves no error object on the thread.
    bind();
    CComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
}

TEST_F(binding_test, version_comes_from_the_loaded_core_even_on_a_long_path)
{
    // A core of another version earlier in the search path, and a loaded core
    // whose path is longer than the platform's usual 260 characters.
    const auto decoy = make_installation("decoy", FAKE_CORE_5678);
    ASSERT_NE(AddDllDirectory(wide((decoy / "bin").string()).c_str()), nullptr);
    const auto folder = make_long_folder(600);
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::copy_file(FAKE_CORE_1234, folder / "bin" / "Plexcore.so");
    register_at({{hklm_first, install_dir_line(folder)}});

    const host_status_record& record = bind();
    EXPECT_TRUE(record.message.empty());
    EXPECT_EQ(record.core_version, (words{1, 2, 3, 4}));
}

TEST_F(binding_test, version_without_loaded_core_is_searched_by_name)
{
    const auto decoy = make_installation("decoy", FAKE_CORE_5678);
    ASSERT_NE(AddDllDirectory(wide((decoy / "bin").string()).c_str()), nullptr);
    // With no core loaded, Plexcore.so is found by name through the search path. The four version
    // parts are packed with the first part in the lowest 16 bits: 5, 6<<16, 7<<32, 8<<48.
    EXPECT_EQ(host_core_version(), 5u | 6ull << 16 | 7ull << 32 | 8ull << 48);
}

// With no core to be found anywhere, the version is zero.
TEST_F(binding_test, version_without_any_core_is_zero) { EXPECT_EQ(host_core_version(), 0u); }

// The hint about the older 32-bit host that follows a failed binding.
struct hint_case {
    const char* name;
    const char* root;
    std::string line;
    // Appended to the failure text. An empty tail means the value was unreadable and no hint is
    // given.
    std::u16string expected_tail; // after the failure text; empty: no hint
};

void PrintTo(const hint_case& c, std::ostream* os) { *os << c.name; }

class dorrin_hint_test : public binding_test, public ::testing::WithParamInterface<hint_case> {};

TEST_P(dorrin_hint_test, failure_text_carries_the_hint_when_readable)
{
    const hint_case& c = GetParam();
    // Only the Dorrin key is registered, so the binding always fails and only the hint differs
    // between cases.
    const std::string section = reg_section(c.root, dorrin_key) + c.line;
    if (std::string(c.root) == "HKEY_LOCAL_MACHINE")
        write_registry(section, {});
    else
        write_registry({}, section);

    EXPECT_EQ(bind().message, binding_failed + c.expected_tail);
}

std::u16string hint(const std::u16string& version)
{
    return u"\nFound Tessellon Dorrin (32-bit) Version " + version + u".\nYou'll need to use the 32-bit version of R.";
}

// RealVersion is read from HKEY_LOCAL_MACHINE only. It is accepted as REG_SZ or as REG_EXPAND_SZ
// kept unexpanded, and also when empty. Up to 127 characters fit; 128 characters, a DWORD, a
// missing terminator or an odd byte count give no hint.
INSTANTIATE_TEST_SUITE_P(
    hints, dorrin_hint_test,
    ::testing::Values(
        hint_case{"text", "HKEY_LOCAL_MACHINE", reg_text("RealVersion", "10.8.1"), hint(u"10.8.1")},
        hint_case{"expandable_as_stored", "HKEY_LOCAL_MACHINE",
                  reg_raw("RealVersion", REG_EXPAND_SZ, utf16_bytes("%VERSION%")), hint(u"%VERSION%")},
        hint_case{"empty", "HKEY_LOCAL_MACHINE", reg_raw("RealVersion", REG_SZ, {}), hint(u"")},
        hint_case{"longest", "HKEY_LOCAL_MACHINE", reg_text("RealVersion", std::string(127, '9')),
                  hint(std::u16string(127, u'9'))},
        hint_case{"too_long", "HKEY_LOCAL_MACHINE", reg_text("RealVersion", std::string(128, '9')), u""},
        hint_case{"dword", "HKEY_LOCAL_MACHINE", reg_dword("RealVersion", 10), u""},
        hint_case{"no_terminator", "HKEY_LOCAL_MACHINE",
                  reg_raw("RealVersion", REG_SZ, utf16_bytes("10.8", false)), u""},
        hint_case{"odd_byte_count", "HKEY_LOCAL_MACHINE", reg_raw("RealVersion", REG_SZ, {'1', 0, 0}), u""},
        hint_case{"missing_value", "HKEY_LOCAL_MACHINE", reg_text("Version", "10.8.1"), u""},
        hint_case{"current_user_only", "HKEY_CURRENT_USER", reg_text("RealVersion", "10.8.1"), u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(binding_test, hint_is_not_given_after_a_successful_binding)
{
    const auto folder = make_installation("nuvex", FAKE_CORE_1234);
    // Both the installation and the Dorrin key are registered under HKEY_LOCAL_MACHINE. The hint
    // belongs only to the failure text, so a successful binding leaves the message empty.
    write_registry(reg_section("HKEY_LOCAL_MACHINE", installation_key) + install_dir_line(folder) +
                   reg_section("HKEY_LOCAL_MACHINE", dorrin_key) + reg_text("RealVersion", "10.8.1"));
    EXPECT_TRUE(bind().message.empty());
}

} // namespace
} // namespace tess::testing
