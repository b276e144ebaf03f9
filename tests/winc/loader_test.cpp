/*
 * Tests winc's module loader against real shared objects under WINC_TEST_MODULE_DIR. Folders a and
 * b each hold a winc_searchable.so, told apart by winc_test_module_id returning 1 or 2, and folder
 * c holds winc_entry.so, whose hooks report attach and detach. mapped() asks the dynamic linker
 * directly whether a file is loaded, so each test checks what really sits in the process, not only
 * winc's answers. The tests cover bare-name search through DLL directories and flags, failure
 * codes, exports, reference counts and pinning, lookup without loading, file names and entry
 * notifications.
 */
#include "winc/errors.h"
#include "winc/loader.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const std::string module_dir = WINC_TEST_MODULE_DIR;
const std::string searchable_a = module_dir + "/a/winc_searchable.so";
const std::string searchable_b = module_dir + "/b/winc_searchable.so";
const std::string entry_module = module_dir + "/c/winc_entry.so";

// Test paths are ASCII.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Finds the module's id export and calls it; returns -1 when the symbol is absent.
int module_id(HMODULE module)
{
    auto id = reinterpret_cast<int (*)()>(GetProcAddress(module, "winc_test_module_id"));
    return id ? id() : -1;
}

bool mapped(const std::string& path)
{
    // RTLD_NOLOAD returns a handle only if the file is already loaded, and never loads it. The
    // extra reference is dropped at once so the check does not keep the module alive.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

HMODULE load(const std::string& path)
{
    return LoadLibraryExW(wide(path).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
}

TEST(LoaderSearch, BareNameFindsTheModuleAlreadyLoaded)
{
    HMODULE a = load(searchable_a);
    ASSERT_NE(a, nullptr);
    // b is added after a's copy is loaded. A bare name must then return the loaded module rather
    // than load b's copy, whatever the letter case.
    ASSERT_NE(AddDllDirectory(wide(module_dir + "/b").c_str()), nullptr);
    for (const char16_t* name : {u"winc_searchable.so", u"WINC_Searchable.SO"}) {
        EXPECT_EQ(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS), a);
        EXPECT_EQ(LoadLibraryW(name), a);
        EXPECT_EQ(GetModuleHandleW(name), a);
    }
    EXPECT_EQ(module_id(a), 1);
    EXPECT_FALSE(mapped(searchable_b));
}

TEST(LoaderSearch, DllDirectoriesAreSearchedInTheOrderAdded)
{
    // b is added before a, so the search stops at b's copy (id 2) and a's copy is never mapped.
    ASSERT_NE(AddDllDirectory(wide(module_dir + "/b").c_str()), nullptr);
    ASSERT_NE(AddDllDirectory(wide(module_dir + "/a").c_str()), nullptr);
    HMODULE m = LoadLibraryExW(u"winc_searchable.so", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(module_id(m), 2);
    EXPECT_FALSE(mapped(searchable_a));
}

TEST(LoaderSearch, RemovedDirectoryIsNoLongerSearched)
{
    DLL_DIRECTORY_COOKIE b = AddDllDirectory(wide(module_dir + "/b").c_str());
    // A trailing slash is accepted. Removing b's cookie a second time fails, leaving only a to
    // search.
    ASSERT_NE(AddDllDirectory(wide(module_dir + "/a/").c_str()), nullptr);
    ASSERT_TRUE(RemoveDllDirectory(b));
    EXPECT_FALSE(RemoveDllDirectory(b));
    HMODULE m = LoadLibraryExW(u"winc_searchable.so", nullptr, LOAD_LIBRARY_SEARCH_USER_DIRS);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(module_id(m), 1);
}

TEST(LoaderSearch, SearchFlagsChooseTheFolders)
{
    ASSERT_NE(AddDllDirectory(wide(module_dir + "/a").c_str()), nullptr);
    SetLastError(0);
    // These flags exclude user directories, so the module in a is not found.
    EXPECT_EQ(LoadLibraryExW(u"winc_searchable.so", nullptr,
                             LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The standard search of LoadLibraryW does not look at DLL directories either.
    EXPECT_EQ(LoadLibraryW(u"winc_searchable.so"), nullptr);
    EXPECT_NE(LoadLibraryExW(u"winc_searchable.so", nullptr, LOAD_LIBRARY_SEARCH_USER_DIRS), nullptr);
}

TEST(LoaderSearch, FailuresSayWhy)
{
    winc_test::scratch_folder dir;
    const std::string junk = dir.write("winc_junk.so", "not a library");
    // junk_dir holds a non-library file under the searchable module's name.
    dir.write("junk_dir/winc_searchable.so", "not a library either");
    ASSERT_NE(AddDllDirectory(wide(dir / "junk_dir").c_str()), nullptr);
    struct {
        std::u16string name;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {wide(dir / "missing.so"), 0, ERROR_MOD_NOT_FOUND},
        {wide(dir.path()), 0, ERROR_MOD_NOT_FOUND},
        {wide(junk), 0, ERROR_BAD_EXE_FORMAT},
        {u"winc_nowhere.so", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS, ERROR_MOD_NOT_FOUND},
        {u"winc_nowhere.so", 0, ERROR_MOD_NOT_FOUND},
        // The only candidate does not load.
        {u"winc_searchable.so", LOAD_LIBRARY_SEARCH_USER_DIRS, ERROR_BAD_EXE_FORMAT},
        {u"", 0, ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryExW(c.name.c_str(), nullptr, c.flags), nullptr);
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
    SetLastError(0);
    // A null name is a parameter error, not not found.
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(DllDirectories, OnlyAbsoluteFoldersAreAccepted)
{
    // Empty, relative and dot-relative folders are all refused.
    for (const char16_t* bad : {u"", u"relative/folder", u"./here"}) {
        SetLastError(0);
        EXPECT_EQ(AddDllDirectory(bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(AddDllDirectory(nullptr), nullptr);
    // It need not exist.
    EXPECT_NE(AddDllDirectory(u"/no/such/folder"), nullptr);
    int not_a_cookie = 0;
    // A pointer that AddDllDirectory never returned is refused, as is null.
    EXPECT_FALSE(RemoveDllDirectory(&not_a_cookie));
    EXPECT_FALSE(RemoveDllDirectory(nullptr));
}

TEST(Exports, OnlyTheModulesOwnSymbolsAreFound)
{
    // This module needs libwinc and the C library, so dlsym on it would find theirs.
    HMODULE m = load(entry_module);
    ASSERT_NE(m, nullptr);
    // The module's own export is found.
    EXPECT_NE(GetProcAddress(m, "winc_test_on_detach"), nullptr);
    // Names that must not resolve: a missing name, a dependency's export, a C-library export, an
    // ordinal and null. Each gives null and ERROR_PROC_NOT_FOUND.
    struct {
        LPCSTR name;
        const char* why;
    } absent[] = {
        {"winc_no_such_symbol", "missing"},
        {"LoadLibraryW", "exported by a dependency (libwinc)"},
        {"malloc", "exported by the C library"},
        {reinterpret_cast<LPCSTR>(uintptr_t(1)), "an ordinal"},
        {nullptr, "no name"},
    };
    for (const auto& a : absent) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(m, a.name), nullptr) << a.why;
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << a.why;
    }
}

TEST(ModuleReferences, PinnedModuleOutlivesFreeLibrary)
{
    HMODULE m = load(searchable_a);
    ASSERT_NE(m, nullptr);
    HMODULE pinned = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, wide(searchable_a).c_str(), &pinned));
    EXPECT_EQ(pinned, m);
    // FreeLibrary drops the LoadLibrary reference, but the pin keeps the module mapped.
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(mapped(searchable_a));
    void* handle = dlopen(searchable_a.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    // The two dlclose calls release one dynamic-linker reference more than dlopen took, and the
    // module still stays mapped and known to winc by name.
    dlclose(handle);
    dlclose(handle);
    EXPECT_TRUE(mapped(searchable_a));
    EXPECT_EQ(GetModuleHandleW(u"winc_searchable.so"), m);
    EXPECT_EQ(module_id(m), 1);
}

TEST(ModuleReferences, PinnedByAddress)
{
    HMODULE m = load(searchable_b);
    ASSERT_NE(m, nullptr);
    // An address inside b's module. With FROM_ADDRESS, the name parameter carries this address,
    // hence the cast.
    auto inside = reinterpret_cast<LPCWSTR>(GetProcAddress(m, "winc_test_module_id"));
    HMODULE pinned = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN, inside,
                                   &pinned));
    EXPECT_EQ(pinned, m);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(mapped(searchable_b));
}

TEST(ModuleReferences, EachReferenceNeedsItsFreeLibrary)
{
    struct {
        DWORD flags;
        int frees_until_unmapped; // after one LoadLibrary and one GetModuleHandleExW
    } cases[] = {{GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, 1}, {0, 2}};
    for (const auto& c : cases) {
        HMODULE m = load(searchable_a);
        ASSERT_NE(m, nullptr);
        HMODULE again = nullptr;
        ASSERT_TRUE(GetModuleHandleExW(c.flags, u"winc_searchable.so", &again));
        EXPECT_EQ(again, m);
        // Before each free the module is still mapped. After the last free, neither the dynamic
        // linker nor GetModuleHandleW finds it.
        for (int i = 1; i <= c.frees_until_unmapped; ++i) {
            EXPECT_TRUE(mapped(searchable_a)) << "flags " << c.flags << ", free " << i;
            EXPECT_TRUE(FreeLibrary(m));
        }
        EXPECT_FALSE(mapped(searchable_a)) << "flags " << c.flags;
        EXPECT_EQ(GetModuleHandleW(u"winc_searchable.so"), nullptr);
    }
    HMODULE out = nullptr;
    SetLastError(0);
    // PIN and UNCHANGED_REFCOUNT together are refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    nullptr, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ModuleHandles, LookUpWithoutLoading)
{
    SetLastError(0);
    // Lookup never loads: the module is reported not found and is still not mapped.
    EXPECT_EQ(GetModuleHandleW(u"winc_searchable.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(mapped(searchable_a));

    // A module the process loaded without winc is found too, by name or path.
    HMODULE self = GetModuleHandleW(u"libwinc.so.1");
    ASSERT_NE(self, nullptr);
    char path[4096];
    ASSERT_GT(GetModuleFileNameA(self, path, sizeof path), 0u);
    EXPECT_EQ(GetModuleHandleW(wide(path).c_str()), self);
    // Maps an address to the module containing it; LoadLibraryW lives in libwinc.
    EXPECT_EQ(winc_module_from_address(reinterpret_cast<const void*>(&LoadLibraryW)), self);
    EXPECT_NE(GetProcAddress(self, "LoadLibraryW"), nullptr);
    // Not counted, so not ours to close.
    EXPECT_TRUE(FreeLibrary(self));
    EXPECT_NE(GetModuleHandleW(u"libwinc.so.1"), nullptr);

    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    // A null name gives the main program, the same module that holds this test's module_id.
    EXPECT_EQ(GetModuleHandleW(nullptr), winc_module_from_address(reinterpret_cast<const void*>(&module_id)));
}

TEST(ModuleFileName, TruncatesToTheBufferLikeWindows)
{
    HMODULE m = load(searchable_a);
    ASSERT_NE(m, nullptr);
    const std::u16string full = wide(searchable_a);
    // n counts characters without the terminator. The path is ASCII, so the char and char16_t
    // counts agree.
    const auto n = DWORD(full.size());
    // When size > n, the whole path and its terminator fit. When size ≤ n, the path is cut to size
    // − 1 characters plus a terminator, the call returns size and sets ERROR_INSUFFICIENT_BUFFER.
    // For example, size 2 keeps 1 character and returns 2, and size 0 writes nothing.
    struct {
        DWORD size;
        DWORD result;
        DWORD error; // 0: unchanged
        size_t kept;
    } cases[] = {
        {n + 10, n, 0, n}, {n + 1, n, 0, n}, {n, n, ERROR_INSUFFICIENT_BUFFER, n - 1},
        {2, 2, ERROR_INSUFFICIENT_BUFFER, 1}, {1, 1, ERROR_INSUFFICIENT_BUFFER, 0}, {0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
    };
    for (const auto& c : cases) {
        // Each buffer is one larger than the size passed and is prefilled with '#', so a missing
        // terminator shows up in the string compare.
        std::vector<char16_t> wbuf(c.size + 1, u'#');
        std::vector<char> abuf(c.size + 1, '#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(m, wbuf.data(), c.size), c.result) << "size " << c.size;
        EXPECT_EQ(GetLastError(), c.error) << "size " << c.size;
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(m, abuf.data(), c.size), c.result) << "size " << c.size;
        EXPECT_EQ(GetLastError(), c.error) << "size " << c.size;
        if (c.size == 0) {
            EXPECT_EQ(wbuf[0], u'#');
            continue;
        }
        EXPECT_EQ(std::u16string(wbuf.data()), full.substr(0, c.kept)) << "size " << c.size;
        EXPECT_EQ(std::string(abuf.data()), searchable_a.substr(0, c.kept)) << "size " << c.size;
    }

    char exe[4096] = {};
    // readlink adds no terminator. The zeroed buffer and the size − 1 limit keep exe a C string.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    char16_t own[4096];
    // A null module gives the executable's own path, checked against /proc/self/exe.
    ASSERT_EQ(GetModuleFileNameW(nullptr, own, 4096), DWORD(std::string(exe).size()));
    EXPECT_EQ(std::u16string(own), wide(exe));
}

TEST(ModuleHandles, ForeignHandlesAreRefused)
{
    int not_a_module = 0;
    // The address of a local int, never a module handle. FreeLibrary refuses it with
    // ERROR_INVALID_HANDLE, and GetModuleFileNameW returns 0 with ERROR_MOD_NOT_FOUND.
    auto bogus = reinterpret_cast<HMODULE>(&not_a_module);
    char16_t buffer[64];
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(bogus));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(bogus, "winc_test_module_id"), nullptr);
    EXPECT_EQ(GetModuleFileNameW(bogus, buffer, 64), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// Written by the detach callback, which as a captureless lambda can only reach globals. The
// starting values let the checks tell whether it ran.
HMODULE detached_module = nullptr;
DWORD detach_reason = 99;

TEST(DllEntry, AttachAndDetachReceiveTheirOwnModule)
{
    HMODULE m = load(entry_module);
    ASSERT_NE(m, nullptr);
    // attached_as writes the attach count into its argument and returns the handle the entry point
    // received on attach.
    auto attached_as = reinterpret_cast<HMODULE (*)(int*)>(GetProcAddress(m, "winc_test_attached_as"));
    auto on_detach = reinterpret_cast<void (*)(void (*)(HMODULE, DWORD))>(GetProcAddress(m, "winc_test_on_detach"));
    ASSERT_TRUE(attached_as && on_detach);
    int attaches = 0;
    EXPECT_EQ(attached_as(&attaches), m);
    EXPECT_EQ(attaches, 1);

    // Loading again runs no second attach.
    ASSERT_EQ(LoadLibraryW(u"winc_entry.so"), m);
    attached_as(&attaches);
    EXPECT_EQ(attaches, 1);

    on_detach([](HMODULE self, DWORD reason) {
        detached_module = self;
        detach_reason = reason;
    });
    // Two references are held, so the first free runs no detach. The second free calls the
    // callback with the module's own handle, then unmaps the module.
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(detached_module, nullptr);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(detached_module, m);
    EXPECT_EQ(detach_reason, DLL_PROCESS_DETACH);
    EXPECT_FALSE(mapped(entry_module));
}

} // namespace
