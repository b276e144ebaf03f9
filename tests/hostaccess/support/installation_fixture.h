// Temporary registry folders and host installations for the binding tests.
// Each test gets a folder of its own, with WINC_REGISTRY_DIR pointing into it
// before anything reads the registry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tess::testing {

inline constexpr char installation_key[] = "SOFTWARE\\Quorvane\\TessellonNuvex";
inline constexpr char installation_key_1_0[] = "SOFTWARE\\Quorvane\\TessellonNuvex1.0";
inline constexpr char dorrin_key[] = "SOFTWARE\\Wow6432Node\\Quorvane\\Tessellon";

// Lines of a .reg file.
std::string reg_section(const std::string& root, const std::string& key);
std::string reg_text(const std::string& name, const std::string& utf8_value);
std::string reg_dword(const std::string& name, uint32_t value);
std::string reg_raw(const std::string& name, uint32_t type, const std::vector<uint8_t>& bytes);
// UTF-16LE bytes of a text, with or without its terminating zero.
std::vector<uint8_t> utf16_bytes(const std::string& utf8, bool terminated = true);

class installation_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the two registry files (either may stay empty).
    void write_registry(const std::string& local_machine, const std::string& current_user = {});
    // <root>/<name> with bin/Plexcore.so copied from `core` (none when empty).
    std::filesystem::path make_installation(const std::string& name, const std::string& core);
    // A folder of the given absolute path length under the test root, made of
    // nested folders.
    std::filesystem::path make_long_folder(size_t length);

    std::filesystem::path root;
};

} // namespace tess::testing
