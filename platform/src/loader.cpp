// Module records over dlopen: loading by the Windows search rules, module-local
// exports, reference counts, pinning and module paths.
#include "winc/loader.h"

#include "loader_internal.h"
#include "winc/errors.h"
#include "winc/text.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct winc_module {
    uintptr_t base = 0;   // load bias: tells the mapped objects apart
    std::string path;     // absolute
    bool is_executable = false;
    void* handle = nullptr; // winc's own dlopen reference while refs > 0
    unsigned refs = 0;      // LoadLibrary-style references, one dlopen each
    bool pinned = false;
};

namespace {

using namespace winc::loader;

constexpr int open_mode = RTLD_NOW | RTLD_LOCAL;

struct object_info {
    uintptr_t base;
    std::string path;
    bool is_executable;
};

struct loader_state {
    std::mutex lock;
    // Records live as long as the process, so an HMODULE never dangles; a record
    // is taken over when another object is later mapped at the same base.
    std::map<uintptr_t, std::unique_ptr<winc_module>> modules;
};

// Never destroyed: modules call in from their exit handlers, in any order.
loader_state& state()
{
    static loader_state* s = new loader_state;
    return *s;
}

object_info describe(const link_map* lm)
{
    if (!lm->l_name || !*lm->l_name) return {lm->l_addr, executable_path(), true};
    std::string_view name = lm->l_name;
    return {lm->l_addr, name.find('/') == name.npos ? std::string(name) : absolute(name), false};
}

std::optional<object_info> object_of_handle(void* handle)
{
    link_map* lm = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return std::nullopt;
    return describe(lm);
}

std::optional<object_info> object_at(const void* address)
{
    Dl_info info{};
    link_map* lm = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&lm), RTLD_DL_LINKMAP) || !lm) return std::nullopt;
    return describe(lm);
}

// The objects of the process in load order, the executable first. Objects
// without a file (the vDSO) are left out.
std::vector<object_info> loaded_objects()
{
    std::vector<object_info> out;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& list = *static_cast<std::vector<object_info>*>(data);
            if (list.empty())
                list.push_back({info->dlpi_addr, executable_path(), true});
            else if (info->dlpi_name && std::strchr(info->dlpi_name, '/'))
                list.push_back({info->dlpi_addr, absolute(info->dlpi_name), false});
            return 0;
        },
        &out);
    return out;
}

std::optional<object_info> find_loaded(const std::string& name)
{
    const bool by_path = name.find('/') != std::string::npos;
    const std::string wanted = by_path ? absolute(name) : name;
    const auto objects = loaded_objects();
    for (const auto& o : objects)
        if (by_path ? o.path == wanted : ascii_iequal(base_name(o.path), wanted)) return o;
    if (!by_path) return std::nullopt;
    // The same file under another spelling (a symbolic link, "..").
    struct stat want {};
    if (stat(wanted.c_str(), &want) != 0) return std::nullopt;
    for (const auto& o : objects) {
        struct stat st {};
        if (stat(o.path.c_str(), &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino) return o;
    }
    return std::nullopt;
}

// Caller holds the lock.
winc_module* record_for(loader_state& s, const object_info& o)
{
    auto& slot = s.modules[o.base];
    if (!slot) {
        slot = std::make_unique<winc_module>();
    } else if (slot->path == o.path || slot->refs > 0 || slot->pinned) {
        return slot.get();
    }
    *slot = winc_module{};
    slot->base = o.base;
    slot->path = o.path;
    slot->is_executable = o.is_executable;
    return slot.get();
}

winc_module* record_of(const object_info& o)
{
    auto& s = state();
    std::lock_guard guard(s.lock);
    return record_for(s, o);
}

// A copy of a record passed in by a caller, or nothing when it is not one of ours.
std::optional<winc_module> checked(HMODULE module)
{
    auto& s = state();
    std::lock_guard guard(s.lock);
    for (const auto& [base, m] : s.modules)
        if (m.get() == module) return *m;
    return std::nullopt;
}

winc_module executable_record() { return *record_of(loaded_objects().front()); }

// Takes over one dlopen reference as a LoadLibrary reference.
HMODULE adopt(void* handle)
{
    auto info = object_of_handle(handle);
    if (!info) {
        dlclose(handle);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto& s = state();
    std::lock_guard guard(s.lock);
    winc_module* m = record_for(s, *info);
    ++m->refs;
    m->handle = handle;
    return m;
}

// Another dlopen reference to an object that is already mapped; NULL when it
// has gone meanwhile.
void* reopen(const object_info& o, int extra_mode)
{
    return o.is_executable ? dlopen(nullptr, RTLD_NOW) : dlopen(o.path.c_str(), RTLD_NOW | RTLD_NOLOAD | extra_mode);
}

DWORD open_error()
{
    const char* text = dlerror();
    std::string_view t = text ? text : "";
    if (t.find("undefined symbol") != t.npos) return ERROR_PROC_NOT_FOUND;
    if (t.find("cannot open shared object file") != t.npos) return ERROR_MOD_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

HMODULE load_file(const std::string& path)
{
    if (!is_regular_file(path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), open_mode);
    if (!handle) {
        SetLastError(open_error());
        return nullptr;
    }
    return adopt(handle);
}

HMODULE load_bare(const std::string& name, DWORD flags)
{
    if (auto o = find_loaded(name))
        if (void* handle = reopen(*o, 0)) return adopt(handle);
    DWORD failure = ERROR_MOD_NOT_FOUND;
    for (const auto& folder : search_order(flags)) {
        if (folder.empty()) {
            if (void* handle = dlopen(name.c_str(), open_mode)) return adopt(handle);
            if (DWORD e = open_error(); e != ERROR_MOD_NOT_FOUND) failure = e;
            continue;
        }
        const std::string candidate = join(folder, name);
        if (!is_regular_file(candidate)) continue;
        if (HMODULE m = load_file(candidate)) return m;
        // A file that is there but does not load does not end the search.
        failure = GetLastError();
    }
    SetLastError(failure);
    return nullptr;
}

HMODULE load(const std::optional<std::string>& name, HANDLE file, DWORD flags)
{
    if (file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!name || name->empty()) {
        SetLastError(name ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return name->find('/') != std::string::npos ? load_file(absolute(*name)) : load_bare(*name, flags);
}

template <class Char>
DWORD copy_truncated(const std::basic_string<Char>& text, Char* buffer, DWORD size)
{
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() < size) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return DWORD(text.size());
    }
    std::copy(text.begin(), text.begin() + (size - 1), buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

std::optional<std::string> module_path(HMODULE module)
{
    if (!module) return executable_path();
    auto m = checked(module);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return std::nullopt;
    }
    return m->path;
}

} // namespace

std::optional<std::string> winc::loader::loaded_file(const std::string& name)
{
    auto o = find_loaded(name);
    return o ? std::optional(o->path) : std::nullopt;
}

extern "C" HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags)
{
    return load(to_utf8(name), file, flags);
}

extern "C" HMODULE LoadLibraryW(LPCWSTR name) { return load(to_utf8(name), nullptr, 0); }

extern "C" HMODULE LoadLibraryA(LPCSTR name)
{
    return load(name ? std::optional<std::string>(name) : std::nullopt, nullptr, 0);
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) { // NULL or an ordinal
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::optional<winc_module> m = module ? checked(module) : std::optional(executable_record());
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A reference of our own for the look-up, so a concurrent FreeLibrary cannot
    // unmap the object under dlsym.
    void* handle = reopen({m->base, m->path, m->is_executable}, 0);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(handle, name);
    // dlsym also searches the dependencies; GetProcAddress sees the module's own exports only.
    auto owner = symbol ? object_at(symbol) : std::nullopt;
    dlclose(handle);
    if (!owner || owner->base != m->base) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

extern "C" BOOL FreeLibrary(HMODULE module)
{
    void* handle = nullptr;
    {
        auto& s = state();
        std::lock_guard guard(s.lock);
        bool known = false;
        for (const auto& [base, m] : s.modules) known = known || m.get() == module;
        if (!known) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // A module the process holds without us is not ours to close.
        if (module->refs == 0) return TRUE;
        handle = module->handle;
        if (--module->refs == 0) module->handle = nullptr;
    }
    dlclose(handle);
    return TRUE;
}

extern "C" HMODULE GetModuleHandleW(LPCWSTR name)
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, name, &module);
    return module;
}

extern "C" HMODULE GetModuleHandleA(LPCSTR name)
{
    if (!name) return GetModuleHandleW(nullptr);
    bool ok = false;
    std::u16string wide = winc::utf8_to_utf16(name, &ok);
    if (!ok) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return GetModuleHandleW(wide.c_str());
}

extern "C" BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module)
{
    constexpr DWORD pin_or_unchanged = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!module || (flags & pin_or_unchanged) == pin_or_unchanged) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    std::optional<object_info> o;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        o = object_at(reinterpret_cast<const void*>(name));
    } else if (!name) {
        o = loaded_objects().front();
    } else if (auto utf8 = to_utf8(name)) {
        o = find_loaded(*utf8);
    }
    if (!o) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) {
        // RTLD_NODELETE on a mapped object makes every later dlclose leave it
        // mapped; the reference taken here is never given back either.
        if (!reopen(*o, RTLD_NODELETE)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        auto& s = state();
        std::lock_guard guard(s.lock);
        *module = record_for(s, *o);
        (*module)->pinned = true;
        return TRUE;
    }
    if (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) {
        *module = record_of(*o);
        return TRUE;
    }
    void* handle = reopen(*o, 0);
    *module = handle ? adopt(handle) : nullptr;
    if (!*module) SetLastError(ERROR_MOD_NOT_FOUND);
    return *module ? TRUE : FALSE;
}

extern "C" DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    auto path = module_path(module);
    if (!path) return 0;
    bool ok = false;
    std::u16string wide = winc::utf8_to_utf16(*path, &ok);
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return copy_truncated(wide, buffer, size);
}

extern "C" DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    auto path = module_path(module);
    return path ? copy_truncated(*path, buffer, size) : 0;
}

extern "C" BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

extern "C" HMODULE winc_module_from_address(const void* address)
{
    auto o = object_at(address);
    return o ? record_of(*o) : nullptr;
}
