/*
 * Wraps the registry calls used to read the host's installation entries. registry_key owns one
 * open key handle and closes it on reopen or destruction. read_registry_text checks a value's
 * type, size and terminator before turning it into a wide_string.
 */
#include "entry/registry_text.h"

#include <vector>

namespace tess {

bool registry_key::open(HKEY root, const char16_t* sub_key)
{
    // Releases any key held before, so a holder can be reopened without leaking a handle; if the
    // open fails, the holder is left empty.
    close();
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, sub_key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    key_ = opened;
    return true;
}

void registry_key::close()
{
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
}

std::optional<wide_string> read_registry_text(HKEY key, const char16_t* value_name, DWORD buffer_bytes)
{
    // char16_t storage keeps the characters aligned.
    std::vector<char16_t> buffer((buffer_bytes + 1) / 2);
    DWORD type = 0;
    // bytes goes in as the buffer size and comes back as the stored size. The buffer of
    // (buffer_bytes + 1) / 2 characters always covers buffer_bytes; for example, 5 bytes gives 3
    // characters, which is 6 bytes.
    DWORD bytes = buffer_bytes;
    const auto status =
        RegQueryValueExW(key, value_name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (status != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // An odd count cannot hold whole UTF-16 characters, and a count above the buffer would mean
    // the value did not fit.
    if (bytes % 2 != 0 || bytes > buffer_bytes) return std::nullopt;
    if (bytes == 0) return wide_string();
    // With bytes 10 the last stored character is buffer[4]; it must be the terminating zero, or
    // the text would be read past the value.
    if (buffer[bytes / 2 - 1] != u'\0') return std::nullopt;
    return wide_string(buffer.data());
}

} // namespace tess
