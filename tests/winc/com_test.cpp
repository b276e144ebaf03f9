/*
 * Tests the COM runtime: apartment initialisation results, class objects registered in the
 * process, in-process servers found through registry files, and each thread's error object.
 * on_new_thread gives a test a fresh thread, so apartment and error state set there stay off the
 * main thread, and thread-end cleanup has finished by the time it returns. RegisteredServer points
 * the registry at a scratch folder before CoInitialize, writes one .reg file for each case and
 * reloads the registry afterwards. The final test unmaps the server behind the runtime's back, so
 * it has to remain last.
 */
#include "winc/com.h"
#include "winc/errors.h"
#include "winc/loader.h"
#include "winc/testing.h"
#include "winc/text.h"

#include "scratch_folder.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string module_dir = WINC_TEST_MODULE_DIR;
const std::string server_path = module_dir + "/c/winc_test_server.so";

template <class F>
void on_new_thread(F&& body)
{
    // join waits for the thread to finish, including whatever is released when it ends.
    std::thread(std::forward<F>(body)).join();
}

// ---- apartments

TEST(Apartments, OutcomesOfRepeatedInitialisation)
{
    enum op { sta, mta, co_initialize, uninit };
    struct step {
        op what;
        HRESULT expected;
    };
    // In the last sequence CoInitialize enters a single-threaded apartment; two successful entries
    // need two CoUninitialize calls before the multithreaded one is allowed.
    const std::vector<std::vector<step>> sequences = {
        {{sta, S_OK}, {sta, S_FALSE}, {co_initialize, S_FALSE}},
        {{mta, S_OK}, {mta, S_FALSE}},
        // The failed call leaves the count alone: one CoUninitialize leaves the apartment.
        {{mta, S_OK}, {sta, RPC_E_CHANGED_MODE}, {uninit, S_OK}, {sta, S_OK}},
        {{co_initialize, S_OK}, {mta, RPC_E_CHANGED_MODE}, {sta, S_FALSE}, {uninit, S_OK}, {mta, RPC_E_CHANGED_MODE},
         {uninit, S_OK}, {mta, S_OK}},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        on_new_thread([&] {
            for (size_t j = 0; j < sequences[i].size(); ++j) {
                const step& s = sequences[i][j];
                // CoUninitialize returns nothing, so hr stays S_OK to match the expected value.
                HRESULT hr = S_OK;
                switch (s.what) {
                case sta: hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); break;
                case mta: hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED); break;
                case co_initialize: hr = CoInitialize(nullptr); break;
                case uninit: CoUninitialize(); break;
                }
                EXPECT_EQ(hr, s.expected) << "sequence " << i << ", step " << j;
            }
        });
    }
}

// ---- class objects registered in the process

class counting_object final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = riid == IID_IUnknown ? this : nullptr;
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        ULONG left = --refs;
        if (!left) delete this;
        return left;
    }
    // Starts at 0; CreateInstance takes the first reference.
    ULONG refs = 0;
};

// Not deleted on its last release, so a test can see the count drop to zero.
class test_factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = (riid == IID_IUnknown || riid == IID_IClassFactory) ? this : nullptr;
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Does not delete, so the count can be read after it reaches zero.
    ULONG Release() override { return --refs; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* o = new counting_object;
        o->AddRef();
        // On success the caller ends up holding the only reference; on failure the following
        // Release deletes the object.
        HRESULT hr = o->QueryInterface(riid, object);
        o->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    ULONG refs = 0;
};

constexpr CLSID CLSID_Registered = winc::make_guid("0F5D9A1E-3C2B-4D6E-8F70-112233445566");
// Never registered.
constexpr CLSID CLSID_Unknown = winc::make_guid("DEADBEEF-0000-4000-8000-000000000001");

TEST(ClassObjects, RegisteredFactoryServesUntilRevoked)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    test_factory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Registered, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_NE(cookie, 0u);
    // The registration itself holds one reference.
    EXPECT_EQ(factory.refs, 1u);

    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Registered, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    object->Release();
    EXPECT_EQ(factory.refs, 1u) << "the factory reference taken for the creation is given back";

    counting_object outer;
    // Preset to non-null so the test can see that the failure writes null.
    object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_Registered, &outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // Registered in-process only: a local-server request does not find it.
    EXPECT_EQ(CoCreateInstance(CLSID_Registered, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // Revoking gives back the registration's reference.
    EXPECT_EQ(factory.refs, 0u);
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_Registered, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

TEST(ClassObjects, ThreadOutsideCOMNeedsAMultithreadedApartmentSomewhere)
{
    test_factory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Registered, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    auto create = [] {
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        HRESULT hr =
            CoCreateInstance(CLSID_Registered, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
        if (object && SUCCEEDED(hr)) object->Release();
        EXPECT_TRUE(SUCCEEDED(hr) || object == nullptr);
        return hr;
    };
    // This thread has never entered an apartment.
    EXPECT_EQ(create(), CO_E_NOTINITIALIZED);

    // A single-threaded apartment elsewhere does not help.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, leave = false;
    auto hold = [&](DWORD model) {
        return std::thread([&, model] {
            EXPECT_EQ(CoInitializeEx(nullptr, model), S_OK);
            {
                std::unique_lock lock(m);
                entered = true;
                cv.notify_all();
                // The holder stays in its apartment until the main thread sets leave.
                cv.wait(lock, [&] { return leave; });
            }
            CoUninitialize();
        });
    };
    auto run_while_held = [&](DWORD model) {
        // The flags are reset because the same pair is used for both runs.
        entered = leave = false;
        // Creation waits until the holder has entered its apartment, and the holder leaves only
        // after creation is done.
        std::thread holder = hold(model);
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return entered; });
        }
        HRESULT hr = create();
        {
            std::lock_guard lock(m);
            leave = true;
        }
        cv.notify_all();
        holder.join();
        return hr;
    };
    EXPECT_EQ(run_while_held(COINIT_APARTMENTTHREADED), CO_E_NOTINITIALIZED);
    EXPECT_EQ(run_while_held(COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(create(), CO_E_NOTINITIALIZED) << "the multithreaded apartment has gone";
    CoRevokeClassObject(cookie);
}

// ---- servers named by the registry

class RegisteredServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before CoInitialize so the registry files are read from the scratch folder.
        setenv("WINC_REGISTRY_DIR", dir.path().c_str(), 1);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    static std::string clsid_text(REFCLSID clsid)
    {
        // 38 characters plus the terminator; copying them to a narrow string keeps the ASCII
        // digits and braces.
        char16_t text[39];
        StringFromGUID2(clsid, text, 39);
        return std::string(text, text + 38);
    }

    // Registers `server` for `clsid` in the file of `root` only.
    void register_server(const std::string& root, const std::string& prefix, REFCLSID clsid,
                         const std::string& server) const
    {
        // Removes all three root files so that only the one written below can answer.
        for (const char* r : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"})
            std::remove((dir / (std::string(r) + ".reg")).c_str());
        // The default value names the server path, with the Apartment threading model.
        dir.write(root + ".reg", "[" + root + "\\" + prefix + "CLSID\\" + clsid_text(clsid) +
                                     "\\InprocServer32]\n@=\"" + server + "\"\n\"ThreadingModel\"=\"Apartment\"\n");
        winc_registry_reload();
    }

    static HRESULT create(REFCLSID clsid, ITestCounter** out)
    {
        return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, winc::iid_of<ITestCounter>(), reinterpret_cast<void**>(out));
    }

    winc_test::scratch_folder dir;
};

TEST_F(RegisteredServer, FoundUnderEachOfTheThreePlaces)
{
    const std::pair<std::string, std::string> places[] = {
        {"HKEY_CLASSES_ROOT", ""},
        {"HKEY_CURRENT_USER", "Software\\Classes\\"},
        {"HKEY_LOCAL_MACHINE", "Software\\Classes\\"},
    };
    LONG previous = 0;
    for (const auto& [root, prefix] : places) {
        register_server(root, prefix, CLSID_TestCounter, server_path);
        ITestCounter* counter = nullptr;
        ASSERT_EQ(create(CLSID_TestCounter, &counter), S_OK) << root;
        LONG serial = 0;
        EXPECT_EQ(counter->Serial(&serial), S_OK);
        // Consecutive serials across all three roots show the same loaded server answering.
        EXPECT_EQ(serial, previous + 1) << "one server serves every creation";
        previous = serial;
        counter->Release();
    }
}

TEST_F(RegisteredServer, AggregationIsTheServersToRefuse)
{
    register_server("HKEY_CLASSES_ROOT", "", CLSID_TestCounter, server_path);
    counting_object outer;
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, &outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);

    // The class object is still served; the refusal comes from the server's CreateInstance.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_NE(factory, nullptr);
    factory->Release();
}

TEST_F(RegisteredServer, FailuresOfTheLookUp)
{
    const std::string junk = dir.write("junk.so", "not a library");
    struct {
        std::string server; // empty: an empty path
        CLSID clsid;
        HRESULT expected;
    } cases[] = {
        {"", CLSID_TestCounter, REGDB_E_CLASSNOTREG},
        {server_path, CLSID_Unknown, REGDB_E_CLASSNOTREG},
        {dir / "missing.so", CLSID_TestCounter, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {junk, CLSID_TestCounter, HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)},
        {module_dir + "/a/winc_searchable.so", CLSID_TestCounter, CO_E_ERRORINDLL},
    };
    for (const auto& c : cases) {
        register_server("HKEY_CLASSES_ROOT", "", CLSID_TestCounter, c.server);
        // Preset to non-null so each failure is seen to clear it.
        ITestCounter* counter = reinterpret_cast<ITestCounter*>(1);
        EXPECT_EQ(create(c.clsid, &counter), c.expected) << c.server;
        EXPECT_EQ(counter, nullptr);
    }

    // The server is asked for a class it does not serve.
    dir.write("HKEY_CLASSES_ROOT.reg", "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid_text(CLSID_Unknown) +
                                           "\\InprocServer32]\n@=\"" + server_path + "\"\n");
    winc_registry_reload();
    ITestCounter* counter = nullptr;
    EXPECT_EQ(create(CLSID_Unknown, &counter), CLASS_E_CLASSNOTAVAILABLE);

    // A default value that is not text names no server.
    dir.write("HKEY_CLASSES_ROOT.reg", "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid_text(CLSID_TestCounter) +
                                           "\\InprocServer32]\n@=dword:00000001\n");
    winc_registry_reload();
    EXPECT_EQ(create(CLSID_TestCounter, &counter), REGDB_E_CLASSNOTREG);
}

// ---- the thread's error object

void set_error_text(const char16_t* text)
{
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    // A null text gives a null description.
    BSTR copy = text ? SysAllocString(text) : nullptr;
    EXPECT_EQ(create->SetDescription(copy), S_OK);
    SysFreeString(copy);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    EXPECT_EQ(SetErrorInfo(0, info), S_OK);
    // The thread's slot keeps its own reference after these two are given back.
    info->Release();
    create->Release();
}

// The description of the thread's error object, taking it; "<none>" when the
// thread has none, "<null>" when it has no description.
std::u16string take_error_text()
{
    // Preset so the S_FALSE case shows whether null was written.
    IErrorInfo* info = reinterpret_cast<IErrorInfo*>(1);
    HRESULT hr = GetErrorInfo(0, &info);
    if (hr == S_FALSE) return info == nullptr ? u"<none>" : u"<S_FALSE with an object>";
    if (hr != S_OK || !info) return u"<failed>";
    BSTR text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(info->GetDescription(&text), S_OK);
    std::u16string out = text ? std::u16string(text, SysStringLen(text)) : u"<null>";
    SysFreeString(text);
    info->Release();
    return out;
}

TEST(ErrorInfo, ReadingTakesTheObject)
{
    set_error_text(u"Raster Function is not Valid");
    EXPECT_EQ(take_error_text(), u"Raster Function is not Valid");
    // Reading took the object, so a second read finds none.
    EXPECT_EQ(take_error_text(), u"<none>");

    set_error_text(u"first");
    set_error_text(u"second");
    // Setting again replaces the earlier object.
    EXPECT_EQ(take_error_text(), u"second");

    set_error_text(nullptr);
    EXPECT_EQ(take_error_text(), u"<null>");

    set_error_text(u"dropped");
    EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_EQ(take_error_text(), u"<none>");
}

TEST(ErrorInfo, DescriptionIsCopiedUpToTheTerminator)
{
    BSTR embedded = SysAllocStringLen(u"ab\0cd", 5);
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    EXPECT_EQ(create->SetDescription(embedded), S_OK);
    embedded[0] = u'X'; // the object holds its own copy
    IErrorInfo* info = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(info->GetDescription(&text), S_OK);
    // The copy stops at the first embedded zero, leaving "ab".
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"ab");
    SysFreeString(text);

    // Both interfaces belong to one object.
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(info->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    SysFreeString(embedded);
    info->Release();
    create->Release();
}

// An error object of a host double, counting its references.
class counted_error final : public IErrorInfo {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT GetSource(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDescription(BSTR* text) override
    {
        *text = SysAllocString(u"host text");
        return S_OK;
    }
    HRESULT GetHelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHelpContext(DWORD*) override { return E_NOTIMPL; }
    // Atomic because the references are dropped by thread-end cleanup on the worker thread.
    std::atomic<ULONG> refs{0};
};

TEST(ErrorInfo, ReferencesAreKeptAndGivenBack)
{
    counted_error first, second;
    EXPECT_EQ(SetErrorInfo(0, &first), S_OK);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(SetErrorInfo(0, &second), S_OK);
    EXPECT_EQ(first.refs, 0u) << "the replaced object is released";
    EXPECT_EQ(take_error_text(), u"host text");
    EXPECT_EQ(second.refs, 0u) << "the caller of GetErrorInfo released the reference it was given";

    // What a thread leaves behind is released when it ends.
    on_new_thread([&] { EXPECT_EQ(SetErrorInfo(0, &first), S_OK); });
    // The worker's object was released when that thread ended.
    EXPECT_EQ(first.refs, 0u);
}

TEST(ErrorInfo, EachThreadHasItsOwn)
{
    set_error_text(u"main");
    on_new_thread([] {
        EXPECT_EQ(take_error_text(), u"<none>");
        set_error_text(u"worker"); // released at the thread's end
    });
    EXPECT_EQ(take_error_text(), u"main");
}

TEST(ErrorInfo, CreationFailsCleanlyWithoutMemory)
{
    ICreateErrorInfo* create = reinterpret_cast<ICreateErrorInfo*>(1);
    // Injection is turned off again right after the call.
    winc_fail_allocations_after(0);
    HRESULT hr = CreateErrorInfo(&create);
    winc_fail_allocations_after(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    // A failed creation still writes null.
    EXPECT_EQ(create, nullptr);

    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    EXPECT_EQ(create->SetDescription(const_cast<LPOLESTR>(u"kept")), S_OK);
    winc_fail_allocations_after(0);
    // The failed call keeps the earlier description, which the thread's object still shows below.
    EXPECT_EQ(create->SetDescription(const_cast<LPOLESTR>(u"lost")), E_OUTOFMEMORY);
    winc_fail_allocations_after(-1);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    SetErrorInfo(0, info);
    info->Release();
    create->Release();
    EXPECT_EQ(take_error_text(), u"kept");
}

// Last in this file: it unmaps the server behind the runtime's back, which no
// later test in the same process may trip over.
TEST_F(RegisteredServer, LoadedOnceForTheProcess)
{
    register_server("HKEY_CLASSES_ROOT", "", CLSID_TestCounter, server_path);
    for (int i = 0; i < 3; ++i) {
        ITestCounter* counter = nullptr;
        ASSERT_EQ(create(CLSID_TestCounter, &counter), S_OK);
        counter->Release();
    }
    // One reference for the process: a single FreeLibrary unmaps it.
    HMODULE server = GetModuleHandleW(u"winc_test_server.so");
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(FreeLibrary(server));
    // With RTLD_NOLOAD a handle comes back only if the library is still mapped.
    void* still = dlopen(server_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr);
    if (still) dlclose(still);
}

} // namespace
