#include "r/win_text_buffer.h"

#include <vector>

namespace tess::r {
namespace {

constexpr DWORD first_size = 260;
// Far beyond any path the platform can open.
constexpr DWORD largest_size = 1u << 20;

} // namespace

std::optional<wide_string> read_truncating_text(const text_reader& read)
{
    for (DWORD size = first_size; size <= largest_size; size *= 2) {
        std::vector<char16_t> buffer(size, u'\0');
        const DWORD n = read(buffer.data(), size);
        if (n == 0) return std::nullopt;
        if (n < size) return wide_string(buffer.data(), n);
    }
    return std::nullopt;
}

std::optional<wide_string> read_sized_text(const text_reader& read)
{
    DWORD size = first_size;
    // A text that changes between two calls may need one more round; one that
    // keeps growing is given up on.
    for (int attempt = 0; attempt < 4 && size <= largest_size; ++attempt) {
        std::vector<char16_t> buffer(size, u'\0');
        const DWORD n = read(buffer.data(), size);
        if (n == 0) return std::nullopt;
        if (n < size) return wide_string(buffer.data(), n);
        size = n;
    }
    return std::nullopt;
}

} // namespace tess::r
