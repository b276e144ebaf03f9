// Reading text values of the host's registry entries.
#pragma once

#include "wide_string.h"

#include "winc/platform.h"

#include <optional>

namespace tess {

// One open registry key, closed when the holder goes.
class registry_key {
public:
    registry_key() = default;
    registry_key(const registry_key&) = delete;
    registry_key& operator=(const registry_key&) = delete;
    ~registry_key() { close(); }

    // Closes the key held before; false when the key cannot be opened for reading.
    bool open(HKEY root, const char16_t* sub_key);
    void close();
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// A REG_SZ or REG_EXPAND_SZ value (used as stored, never expanded) read into a
// buffer of buffer_bytes bytes. A value that does not fit, has another type, an
// odd byte count or no terminating zero gives nothing; 0 bytes give empty text.
// The text ends at its first zero character.
std::optional<wide_string> read_registry_text(HKEY key, const char16_t* value_name, DWORD buffer_bytes);

} // namespace tess
