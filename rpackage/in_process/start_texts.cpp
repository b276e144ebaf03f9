/*
 * Pure text helpers for the start, with no R calls. memory_limit_text turns R_MAX_MEM_SIZE into an
 * R expression in MB, and description_major_version reads the major version from a DESCRIPTION
 * text. path_with_folder extends PATH, and package_library_folder walks from the library file up
 * to the folder library() needs.
 */
#include "in_process/start_texts.h"

#include "in_process/memory_default.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tess::r {
namespace {

// A value as the Part reads it: what does not fit 260 characters with its
// terminator is no number.
constexpr size_t longest_memory_value = 259;

bool all_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "/a/b" gives "/a", "/a" gives "/", and a path without a slash gives "".
std::string parent_folder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::optional<std::string> memory_limit_text(const char* value, uint64_t total_physical_bytes)
{
    // Unset: the edition's default in MB as a plain number.
    if (!value) return std::to_string(default_memory_limit(total_physical_bytes));
    const std::string_view text(value);
    if (text.size() > longest_memory_value || text.empty()) return std::nullopt;
    const char last = text.back();
    const std::string_view digits = text.substr(0, text.size() - 1);
    // "2G" gives "2*1024L", "512M" gives "512", "2048k" gives "2048/1024L" and "1073741824" gives
    // "1073741824/1048576L". A bare suffix such as "G" leaves no digits, so nothing.
    switch (last) {
    case 'G':
        if (!all_digits(digits)) return std::nullopt;
        return std::string(digits) + "*1024L";
    case 'M':
        if (!all_digits(digits)) return std::nullopt;
        return std::string(digits);
    case 'K':
    case 'k':
        if (!all_digits(digits)) return std::nullopt;
        return std::string(digits) + "/1024L";
    default:
        if (!all_digits(text)) return std::nullopt;
        return std::string(text) + "/1048576L";
    }
}

std::string description_major_version(std::string_view description)
{
    constexpr std::string_view key = "Version:";
    size_t line = 0;
    while (line < description.size()) {
        size_t end = description.find('\n', line);
        if (end == std::string_view::npos) end = description.size();
        std::string_view text = description.substr(line, end - line);
        // The key must open the line. "Version: 4.3.1" skips spaces and keeps the digits up to the
        // first non-digit, giving "4".
        if (text.substr(0, key.size()) == key) {
            text.remove_prefix(key.size());
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
            const size_t dot = text.find_first_not_of("0123456789");
            return std::string(text.substr(0, dot));
        }
        line = end + 1;
    }
    // No Version line gives "", which matches no major version.
    return {};
}

std::optional<wide_string> path_with_folder(const wide_string* path, const wide_string& folder)
{
    // A substring match counts as present, so the folder is appended at most once.
    if (!path || path->find(folder) != wide_string::npos) return std::nullopt;
    return *path + u":" + folder;
}

std::string package_library_folder(const std::string& library_path)
{
    // "/x/lib/tesslink/libs/tesslink.so" rises to "/x/lib/tesslink/libs", then "/x/lib/tesslink",
    // then "/x/lib".
    return parent_folder(parent_folder(parent_folder(library_path)));
}

} // namespace tess::r
