// Path text of the loader: POSIX paths, ASCII case folding of file names.
#include "loader_internal.h"

#include "winc/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace winc::loader {

// Never destroyed: modules ask for it from their exit handlers too.
const std::string& executable_path()
{
    // readlink does not write a terminator and silently cuts a long path, so a result that fills
    // the buffer is taken as cut. For example, a 300-byte path first returns 256 for the 256-byte
    // buffer, so the buffer grows to 512 and the second call returns 300. On an error the path is
    // empty. The string is allocated once and never freed.
    static const std::string* path = [] {
        std::string p(256, '\0');
        for (;;) {
            ssize_t n = readlink("/proc/self/exe", p.data(), p.size());
            if (n < 0) return new std::string;
            if (size_t(n) < p.size()) return new std::string(p.data(), size_t(n));
            p.resize(p.size() * 2);
        }
    }();
    return *path;
}

std::string current_folder()
{
    std::string cwd(256, '\0');
    // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles until the
    // folder fits; any other error yields "/".
    while (!getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE) return "/";
        cwd.resize(cwd.size() * 2);
    }
    // getcwd writes a terminated string into the larger buffer, so the string is cut back to the
    // folder's length.
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd;
}

std::string join(std::string folder, std::string_view name)
{
    // An empty folder joins as "/name".
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += name;
    return folder;
}

std::string absolute(std::string_view path)
{
    return !path.empty() && path.front() == '/' ? std::string(path) : join(current_folder(), path);
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty folder.
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string_view base_name(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool ascii_iequal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        if (x != y) return false;
    }
    return true;
}

bool is_regular_file(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as one.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> to_utf8(LPCWSTR text)
{
    if (!text) return std::nullopt;
    bool ok = false;
    std::string s = winc::utf16_to_utf8(text, &ok);
    // Text that does not convert gives no path, rather than a partly converted one.
    if (!ok) return std::nullopt;
    return s;
}

} // namespace winc::loader
