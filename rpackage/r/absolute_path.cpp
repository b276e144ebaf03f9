/*
 * Makes a path absolute and lexically normal. A relative path is prefixed with the current
 * directory, which is read through a text reader. Its '/'-separated elements are then reduced
 * without touching the file system.
 */
#include "r/absolute_path.h"

#include "r/win_text_buffer.h"

#include "winc/system.h"

#include <optional>
#include <vector>

namespace tess::r {
namespace {

// POSIX paths: a leading '/' is a root (also the "//server" form).
bool is_absolute(const wide_string& p) { return !p.empty() && p.front() == u'/'; }

wide_string joined_to(const wide_string& p, const text_reader& current_directory)
{
    if (is_absolute(p)) return p;
    const std::optional<wide_string> cwd = read_sized_text(current_directory);
    // An unreadable or empty directory leaves p relative. A '/' is added only when the directory
    // does not end in one.
    if (!cwd || cwd->empty()) return p;
    wide_string joined = *cwd;
    if (joined.back() != u'/') joined += u'/';
    return joined + p;
}

} // namespace

wide_string lexically_normal(const wide_string& p)
{
    // Counts the leading slashes: "///a" has 3 and gets the root "/", while "//srv/x" keeps "//".
    size_t slashes = 0;
    while (slashes < p.size() && p[slashes] == u'/') ++slashes;
    // POSIX leaves the meaning of exactly two leading slashes open; more are one.
    const wide_string root = slashes == 0 ? u"" : slashes == 2 ? u"//" : u"/";

    std::vector<std::u16string_view> kept;
    bool trailing = false;
    const std::u16string_view rest = std::u16string_view(p).substr(slashes);
    size_t start = 0;
    // Uses <= so that the empty element after a trailing '/' is still seen and sets trailing.
    while (start <= rest.size()) {
        const size_t end = std::min(rest.find(u'/', start), rest.size());
        const std::u16string_view element = rest.substr(start, end - start);
        start = end + 1;
        // A separator or a "." or ".." as the last element leaves one behind.
        trailing = element.empty() || element == u"." || element == u"..";
        if (element.empty() || element == u".") continue;
        if (element == u"..") {
            // A ".." removes a kept name. At an absolute root it is dropped; in a relative path it
            // is kept, and ".." elements pile up: "a/../../b" gives "../b".
            if (!kept.empty() && kept.back() != u"..")
                kept.pop_back();
            else if (root.empty())
                kept.push_back(element);
            continue;
        }
        kept.push_back(element);
    }

    wide_string normal = root;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i) normal += u'/';
        normal += kept[i];
    }
    // With no root and nothing kept the result is ".": "a/.." gives ".".
    if (normal.empty()) return u".";
    // The trailing separator is added only after a kept name: "/a/b/.." gives "/a/", but "/.."
    // gives "/".
    if (trailing && !kept.empty()) normal += u'/';
    return normal;
}

wide_string absolute_path_with(const wide_string& p, const text_reader& current_directory)
{
    return lexically_normal(joined_to(p, current_directory));
}

wide_string absolute_path(const wide_string& p)
{
    return absolute_path_with(p, [](char16_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

} // namespace tess::r
