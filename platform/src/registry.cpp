// Reg* over the parsed .reg files. An open key holds its path, not a node of
// the tree, so a file that is read again never leaves a key dangling.
#include "winc/registry.h"

#include "regfile.h"
#include "winc/errors.h"
#include "winc/testing.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>

// An open key: an index into roots plus the folded path from it. Each is a heap object listed in
// open_keys until RegCloseKey.
struct winc_hkey {
    size_t root;
    std::vector<std::u16string> path; // folded
};

namespace {

// name forms the file name, and wide_name is what the first part of a section header must match.
struct root_file {
    const char* name;
    const char16_t* wide_name;
};
// In the order of the predefined handles, HKEY_CLASSES_ROOT (0x80000000) first.
constexpr root_file roots[] = {{"HKEY_CLASSES_ROOT", u"HKEY_CLASSES_ROOT"},
                               {"HKEY_CURRENT_USER", u"HKEY_CURRENT_USER"},
                               {"HKEY_LOCAL_MACHINE", u"HKEY_LOCAL_MACHINE"}};
constexpr size_t root_count = std::size(roots);

// A file changes, for reload purposes, when its path, device, inode, size or modification time
// differs. exists is false when the path is empty, stat fails or the path is not a regular file.
struct file_stamp {
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime{};

    bool operator==(const file_stamp& o) const
    {
        return path == o.path && exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct hive {
    std::optional<file_stamp> read_from; // none: never read, or dropped
    std::unique_ptr<winc::reg::key> tree = std::make_unique<winc::reg::key>();
};

struct registry_state {
    std::mutex lock;
    // Indexed like roots; each hive is reparsed only when its file's stamp changes.
    hive hives[root_count];
    // Only handles in this set are dereferenced, so a closed or unknown pointer is refused instead
    // of read.
    std::set<const winc_hkey*> open_keys;
};

// Never destroyed: keys may still be closed from exit handlers.
registry_state& state()
{
    static registry_state* s = new registry_state;
    return *s;
}

std::string registry_folder()
{
    // An empty variable counts as unset.
    auto set = [](const char* name) -> const char* {
        const char* v = std::getenv(name);
        return v && *v ? v : nullptr;
    };
    // For example, with only HOME=/home/u set, HKEY_LOCAL_MACHINE is read from
    // /home/u/.config/winc/HKEY_LOCAL_MACHINE.reg. A relative XDG_CONFIG_HOME is ignored, and no
    // folder at all means every root reads as empty.
    if (const char* dir = set("WINC_REGISTRY_DIR")) return dir;
    if (const char* config = set("XDG_CONFIG_HOME"); config && *config == '/') return std::string(config) + "/winc";
    if (const char* home = set("HOME")) return std::string(home) + "/.config/winc";
    return {};
}

file_stamp stamp_of(const std::string& path)
{
    file_stamp s;
    s.path = path;
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

// Caller holds the lock.
const winc::reg::key& tree_of(registry_state& s, size_t root)
{
    // The folder is worked out on every lookup, so a change in the environment takes effect at the
    // next call.
    const std::string folder = registry_folder();
    const std::string path = folder.empty() ? std::string() : folder + "/" + roots[root].name + ".reg";
    file_stamp now = stamp_of(path);
    hive& h = s.hives[root];
    // A missing file has a stamp too, so its absence is reused until the file appears.
    if (h.read_from && *h.read_from == now) return *h.tree;

    std::string bytes;
    if (now.exists) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The stamp is still recorded, so an unreadable file is not retried until it changes.
        if (!in && !in.eof()) bytes.clear(); // unreadable: as if empty
    }
    // Replacing the tree frees the old nodes; open handles hold paths, so they resolve against the
    // new tree.
    h.tree = winc::reg::parse_reg_file(bytes, roots[root].wide_name);
    h.read_from = std::move(now);
    return *h.tree;
}

std::optional<size_t> predefined_root(HKEY key)
{
    const auto v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
    const auto expected = reinterpret_cast<uintptr_t>(WINC_PREDEFINED_HKEY(v));
    // The handle must equal what WINC_PREDEFINED_HKEY gives for its own low 32 bits, and lie
    // within root_count of 0x80000000. 0x80000002 gives index 2, HKEY_LOCAL_MACHINE, while
    // 0x80000003 gives nothing.
    if (reinterpret_cast<uintptr_t>(key) != expected || v < 0x80000000u || v - 0x80000000u >= root_count)
        return std::nullopt;
    return v - 0x80000000u;
}

// The root and path a handle names; nothing for a handle that is not open.
std::optional<winc_hkey> resolve(registry_state& s, HKEY key)
{
    if (auto root = predefined_root(key)) return winc_hkey{*root, {}};
    if (!s.open_keys.count(key)) return std::nullopt;
    // The handle is returned by value, so the caller can extend its path without changing the open
    // key.
    return *key;
}

// Empty components ("a\\\\b", a trailing '\') are ignored.
void append_path(std::vector<std::u16string>& path, LPCWSTR sub_key)
{
    if (!sub_key) return;
    std::u16string_view rest = sub_key;
    while (!rest.empty()) {
        size_t sep = rest.find(u'\\');
        // A separator at position zero marks an empty component, so "Software\\\\App\\" gives
        // software, app.
        if (sep != 0) path.push_back(winc::reg::fold(rest.substr(0, sep)));
        rest = sep == rest.npos ? std::u16string_view() : rest.substr(sep + 1);
    }
}

} // namespace

extern "C" LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result)
{
    if (!result) return LSTATUS(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    auto& s = state();
    std::lock_guard guard(s.lock);
    auto opened = resolve(s, key);
    if (!opened) return LSTATUS(ERROR_INVALID_HANDLE);
    append_path(opened->path, sub_key);
    // A key missing from the tree is not created; opening it fails.
    if (!tree_of(s, opened->root).find(opened->path)) return LSTATUS(ERROR_FILE_NOT_FOUND);
    auto* handle = new winc_hkey(std::move(*opened));
    s.open_keys.insert(handle);
    *result = handle;
    return LSTATUS(ERROR_SUCCESS);
}

extern "C" LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD size)
{
    // reserved must be null, and a data buffer needs a size to go with it.
    if (reserved || (data && !size)) return LSTATUS(ERROR_INVALID_PARAMETER);
    auto& s = state();
    std::lock_guard guard(s.lock);
    auto opened = resolve(s, key);
    if (!opened) return LSTATUS(ERROR_INVALID_HANDLE);
    const winc::reg::key* k = tree_of(s, opened->root).find(opened->path);
    if (!k) return LSTATUS(ERROR_FILE_NOT_FOUND);
    // A null name asks for the default value, stored under the empty name.
    auto it = k->values.find(winc::reg::fold(name ? name : u""));
    if (it == k->values.end()) return LSTATUS(ERROR_FILE_NOT_FOUND);

    const winc::reg::value& v = it->second;
    const auto needed = DWORD(v.data.size());
    if (type) *type = v.type;
    if (!data) {
        if (size) *size = needed;
        return LSTATUS(ERROR_SUCCESS);
    }
    // A buffer that is too small receives nothing but learns the size it needs. REG_SZ "ab" needs
    // 6 bytes, so *size 4 gives ERROR_MORE_DATA and sets *size to 6.
    if (*size < needed) {
        *size = needed;
        return LSTATUS(ERROR_MORE_DATA);
    }
    if (needed) std::memcpy(data, v.data.data(), needed);
    *size = needed;
    return LSTATUS(ERROR_SUCCESS);
}

extern "C" LSTATUS RegCloseKey(HKEY key)
{
    // Predefined handles were never allocated, so closing one always succeeds and needs no lock.
    if (predefined_root(key)) return LSTATUS(ERROR_SUCCESS);
    auto& s = state();
    std::lock_guard guard(s.lock);
    // The set decides: a second close of the same handle fails, so the handle is deleted only
    // once.
    if (!s.open_keys.erase(key)) return LSTATUS(ERROR_INVALID_HANDLE);
    delete key;
    return LSTATUS(ERROR_SUCCESS);
}

extern "C" void winc_registry_reload()
{
    auto& s = state();
    std::lock_guard guard(s.lock);
    // Only the stamps are dropped. Each root's file is reread at its next lookup even when
    // unchanged, and the old trees stay until then.
    for (auto& h : s.hives) h.read_from.reset();
}
