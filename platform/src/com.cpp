// Apartments and class objects. There are no proxies: objects are called
// directly from whichever thread holds them, and every server is in-process.
#include "winc/com.h"

#include "com_ref.h"
#include "winc/loader.h"
#include "winc/registry.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

enum class apartment { none, single_threaded, multithreaded };

// Threads in the multithreaded apartment; while there is one, a thread that
// never initialised COM uses it implicitly.
std::atomic<int> mta_threads{0};

// Counts the nested CoInitializeEx calls on this thread and records the apartment the first call
// chose. If the thread exits while still multithreaded, the destructor removes it from
// mta_threads.
struct thread_apartment {
    unsigned count = 0;
    apartment kind = apartment::none;
    ~thread_apartment()
    {
        if (count > 0 && kind == apartment::multithreaded) --mta_threads;
    }
};
thread_local thread_apartment current;

// A thread may use COM if it initialised COM itself, or if any thread is in the multithreaded
// apartment, which it then joins implicitly.
bool com_usable() { return current.count > 0 || mta_threads.load() > 0; }

struct registration {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object; // one reference held
    DWORD context;
};

struct class_table {
    std::mutex lock;
    std::vector<registration> entries;
    // Incremented for each registration and stepped past 0 on wraparound, so 0 is never a live
    // cookie and can signal failure.
    DWORD last_cookie = 0;
    // Loaded servers by the path the registry names; never unloaded.
    std::map<std::u16string, LPFNGETCLASSOBJECT> servers;
};

// Never destroyed: objects may still be revoked from exit handlers.
class_table& classes()
{
    static class_table* t = new class_table;
    return *t;
}

// Searches newest first, so a later registration of the same CLSID shadows older ones until they
// are revoked. The AddRef happens under the lock, so a concurrent revoke cannot drop the last
// reference before the caller holds its own. An empty com_ref means no match.
winc::com_ref<IUnknown> registered_object(REFCLSID clsid, DWORD context)
{
    auto& t = classes();
    std::lock_guard guard(t.lock);
    for (auto it = t.entries.rbegin(); it != t.entries.rend(); ++it) {
        if (it->clsid == clsid && (it->context & context)) {
            it->object->AddRef();
            return winc::com_ref<IUnknown>(it->object);
        }
    }
    return {};
}

class key_holder {
public:
    ~key_holder()
    {
        if (key_) RegCloseKey(key_);
    }
    HKEY* put() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The default value of a key as text, up to its first zero character.
std::optional<std::u16string> default_text(HKEY root, const std::u16string& sub_key)
{
    key_holder key;
    // The first query only learns the value's type and byte size. Types other than REG_SZ or
    // REG_EXPAND_SZ, and odd byte counts, are treated as absent.
    if (RegOpenKeyExW(root, sub_key.c_str(), 0, KEY_READ, key.put()) != LSTATUS(ERROR_SUCCESS)) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, nullptr, &size) != LSTATUS(ERROR_SUCCESS) ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size % 2 != 0)
        return std::nullopt;
    std::u16string text(size / 2, u'\0');
    if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) !=
        LSTATUS(ERROR_SUCCESS))
        return std::nullopt;
    // The second query may report fewer bytes than the first, so the text is trimmed to that size
    // and then cut at its first zero. For example, "ab" stored with its terminator is 6 bytes and
    // gives "ab". An empty result is treated as no value.
    text.resize(std::min<size_t>(text.size(), size / 2));
    text.resize(text.find(u'\0') == text.npos ? text.size() : text.find(u'\0'));
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::u16string> registered_server(REFCLSID clsid)
{
    char16_t text[39];
    if (StringFromGUID2(clsid, text, 39) != 39) return std::nullopt;
    const std::u16string under_classes = std::u16string(u"CLSID\\") + text + u"\\InprocServer32";
    const std::u16string under_software = u"Software\\Classes\\" + under_classes;
    // The first non-empty path wins: HKEY_CLASSES_ROOT, then the per-user Software\Classes, then
    // the machine-wide one.
    if (auto path = default_text(HKEY_CLASSES_ROOT, under_classes)) return path;
    if (auto path = default_text(HKEY_CURRENT_USER, under_software)) return path;
    return default_text(HKEY_LOCAL_MACHINE, under_software);
}

// Caches the DllGetClassObject export per path. A cache hit under the lock returns at once;
// otherwise the library is loaded and the export looked up before the result is published.
HRESULT server_entry(const std::u16string& path, LPFNGETCLASSOBJECT& entry)
{
    auto& t = classes();
    {
        std::lock_guard guard(t.lock);
        if (auto it = t.servers.find(path); it != t.servers.end()) {
            entry = it->second;
            return S_OK;
        }
    }
    // Loaded without the lock: the server's constructors may call back into COM.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) return HRESULT_FROM_WIN32(GetLastError());
    auto found = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    if (!found) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    bool first;
    {
        std::lock_guard guard(t.lock);
        // emplace keeps an entry that another thread stored first, and entry always takes the
        // stored pointer, so every caller uses the same export.
        auto [it, inserted] = t.servers.emplace(path, found);
        entry = it->second;
        first = inserted;
    }
    // Another thread loaded it meanwhile; its reference is the one kept.
    if (!first) FreeLibrary(module);
    return S_OK;
}

} // namespace

// The first call on a thread fixes its apartment; nested calls must ask for the same kind and get
// S_FALSE. For example, COINIT_MULTITHREADED followed by CoInitialize returns RPC_E_CHANGED_MODE
// and leaves the count at 1.
extern "C" HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit)
{
    if (reserved) return E_INVALIDARG;
    const apartment wanted =
        (coinit & COINIT_APARTMENTTHREADED) ? apartment::single_threaded : apartment::multithreaded;
    if (current.count == 0) {
        current.kind = wanted;
        current.count = 1;
        if (wanted == apartment::multithreaded) ++mta_threads;
        return S_OK;
    }
    if (current.kind != wanted) return RPC_E_CHANGED_MODE;
    ++current.count;
    return S_FALSE;
}

extern "C" HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

extern "C" void CoUninitialize()
{
    // Calls without a matching initialise are ignored; only the call that brings the count to zero
    // leaves the apartment.
    if (current.count == 0 || --current.count > 0) return;
    if (current.kind == apartment::multithreaded) --mta_threads;
    current.kind = apartment::none;
}

extern "C" HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!com_usable()) return CO_E_NOTINITIALIZED;
    if ((context & CLSCTX_ALL) == 0) return E_INVALIDARG;
    // Registered class objects are checked first, for any requested context, and answer riid
    // through their own QueryInterface. Only after that is the registry consulted, and only for
    // in-process servers.
    if (auto registered = registered_object(clsid, context)) return registered->QueryInterface(riid, object);
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    auto path = registered_server(clsid);
    if (!path) return REGDB_E_CLASSNOTREG;
    LPFNGETCLASSOBJECT entry = nullptr;
    if (HRESULT hr = server_entry(*path, entry); FAILED(hr)) return hr;
    return entry(clsid, riid, object);
}

extern "C" HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    winc::com_ref<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.put());
    if (FAILED(hr)) return hr;
    // Covers a class object that reports success but hands back no factory.
    if (!factory) return E_NOINTERFACE;
    return factory->CreateInstance(outer, riid, object);
}

extern "C" HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN object, DWORD context, DWORD, LPDWORD cookie)
{
    // Cleared first so that the cookie reads 0 on every failure where one was given.
    if (cookie) *cookie = 0;
    if (!object || !cookie) return E_INVALIDARG;
    auto& t = classes();
    std::lock_guard guard(t.lock);
    object->AddRef();
    if (++t.last_cookie == 0) ++t.last_cookie;
    t.entries.push_back({t.last_cookie, clsid, object, context});
    *cookie = t.last_cookie;
    return S_OK;
}

extern "C" HRESULT CoRevokeClassObject(DWORD cookie)
{
    winc::com_ref<IUnknown> object;
    {
        auto& t = classes();
        std::lock_guard guard(t.lock);
        for (auto it = t.entries.begin(); it != t.entries.end(); ++it) {
            if (it->cookie == cookie) {
                // Adopts the table's reference without an AddRef, so the Release comes from
                // object's destructor.
                object = winc::com_ref<IUnknown>(it->object);
                t.entries.erase(it);
                break;
            }
        }
    }
    // Released outside the lock: the object's destructor may call back into COM.
    return object ? S_OK : CO_E_OBJNOTREG;
}
