// A stand-in for the host's projection engine: it recognises texts starting
// "loxo:" and writes the configured result into the caller's buffer. With
// fake_loxo_set_fill(true) it fills the whole buffer without a terminator.
#include <cstddef>
#include <cstring>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t buffer_bytes = 3072;
int handle_marker = 0;
std::string result = "LOXOCS[\"fake\"]";
bool fill_buffer = false;
int calls = 0;

} // namespace

FAKE_EXPORT void* loxo_coordsys_from_string(const char* text)
{
    ++calls;
    return std::strncmp(text, "loxo:", 5) == 0 ? &handle_marker : nullptr;
}

FAKE_EXPORT const char* loxo_coordsys_to_string(void* system, char* buffer)
{
    if (system != &handle_marker) return nullptr;
    if (fill_buffer) {
        std::memset(buffer, 'W', buffer_bytes);
        return buffer;
    }
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return buffer;
}

FAKE_EXPORT void fake_loxo_set_result(const char* text) { result = text; }
FAKE_EXPORT void fake_loxo_set_fill(bool fill) { fill_buffer = fill; }
FAKE_EXPORT int fake_loxo_calls() { return calls; }
