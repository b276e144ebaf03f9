// The key tree of one registry root, as read from its .reg file.
#pragma once

#include "winc/types.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace winc::reg {

struct value {
    DWORD type = 0;
    std::vector<uint8_t> data; // exactly the stored bytes
};

// Names of keys and values are kept folded (see fold) because the registry
// compares them without regard to case.
struct key {
    std::map<std::u16string, value> values; // u"" is the default value
    std::map<std::u16string, std::unique_ptr<key>> subkeys;

    const key* find(const std::vector<std::u16string>& folded_path) const;
    key& make(const std::vector<std::u16string>& folded_path);
};

std::u16string fold(std::u16string_view name);

// Parses the .reg export format (UTF-8, or UTF-16LE with its byte-order mark).
// Only sections under `root_name` count; a malformed line is skipped, and so
// are the values of a malformed section.
std::unique_ptr<key> parse_reg_file(std::string_view bytes, std::u16string_view root_name);

} // namespace winc::reg
