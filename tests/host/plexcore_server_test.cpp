// Plexcore.so as an in-process COM server, asked directly as a loader would:
// its exports, its class objects and when it may be unloaded.
#include "host_test_support.h"

#include "stelmar/class_ids.h"

#include "winc/atl.h"
#include "winc/com.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <set>
#include <sstream>

namespace {

using can_unload_fn = HRESULT (*)();

class plexcore_server : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here. RTLD_LOCAL
        // keeps the server's symbols out of the global namespace, as a loader would.
        module_ = dlopen(host_test::plexcore_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        get_class_object_ = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(module_, "DllGetClassObject"));
        can_unload_now_ = reinterpret_cast<can_unload_fn>(dlsym(module_, "DllCanUnloadNow"));
        // Without both entry points the tests cannot go on, so their absence stops the set-up.
        ASSERT_NE(get_class_object_, nullptr);
        ASSERT_NE(can_unload_now_, nullptr);
    }
    void TearDown() override
    {
        // dlclose runs only for a module that opened, so a failed set-up leaves nothing to close.
        if (module_) dlclose(module_);
    }

    CComPtr<IClassFactory> factory_of(REFCLSID clsid)
    {
        CComPtr<IClassFactory> factory;
        // A failure is recorded and the returned pointer is null, which callers check with
        // ASSERT_NE.
        EXPECT_EQ(get_class_object_(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        return factory;
    }

    void* module_ = nullptr;
    LPFNGETCLASSOBJECT get_class_object_ = nullptr;
    can_unload_fn can_unload_now_ = nullptr;
};

// Its dynamic symbols, as the linker left them.
std::set<std::string> exported_symbols(const std::string& path)
{
    // An nm that cannot start gives an empty set, and the equality test then fails.
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // Only lines with address, kind and name are kept, so each name is a defined symbol.
        if (fields >> address >> kind >> name) names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST_F(plexcore_server, exports_only_the_server_entry_points_and_the_cancel_state)
{
    EXPECT_EQ(exported_symbols(host_test::plexcore_path),
              (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "plexcore_set_cancel_check"}));
}

TEST_F(plexcore_server, refuses_unknown_classes_and_bad_arguments)
{
    constexpr CLSID unknown = winc::make_guid("0D5E2F10-7B3C-4A9E-8C61-2F4B7A9D0E35");
    // out is preset to a non-null value so the test sees the server clear it on failure.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(get_class_object_(unknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(get_class_object_(stelmar::clsid::gdal_probe, IID_IClassFactory, nullptr), E_POINTER);

    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(get_class_object_(stelmar::clsid::gdal_probe, IID_IErrorInfo, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    CComPtr<IClassFactory> factory = factory_of(stelmar::clsid::gdal_probe);
    ASSERT_NE(factory, nullptr);
    CComPtr<IUnknown> outer;
    // The factory itself serves as a non-null outer unknown to ask for aggregation.
    factory.QueryInterface(&outer);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(plexcore_server, the_gdal_probe_answers_iunknown_only)
{
    CComPtr<IClassFactory> factory = factory_of(stelmar::clsid::gdal_probe);
    ASSERT_NE(factory, nullptr);
    CComPtr<IUnknown> probe;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&probe)), S_OK);
    ASSERT_NE(probe, nullptr);
    for (const IID& iid : {IID_IClassFactory, IID_IDispatch, IID_IErrorInfo}) {
        void* other = reinterpret_cast<void*>(1);
        EXPECT_EQ(probe->QueryInterface(iid, &other), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
    }
    void* refused = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &refused), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(plexcore_server, may_unload_only_when_no_object_or_lock_is_left)
{
    // A freshly loaded module holds no objects or locks.
    EXPECT_EQ(can_unload_now_(), S_OK);
    CComPtr<IClassFactory> factory = factory_of(stelmar::clsid::gdal_probe);
    EXPECT_EQ(can_unload_now_(), S_FALSE);

    CComPtr<IUnknown> probe;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&probe)), S_OK);
    // The server lock is taken before both the factory and the object are released, so the lock
    // alone keeps the module from unloading.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Release();
    EXPECT_EQ(can_unload_now_(), S_FALSE);
    probe.Release();
    EXPECT_EQ(can_unload_now_(), S_FALSE) << "the server lock holds it";

    // A lock taken through one factory can be given back through another.
    factory = factory_of(stelmar::clsid::gdal_probe);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Release();
    EXPECT_EQ(can_unload_now_(), S_OK);
}

// Points released on a thread are kept there to be made anew; they hold
// the server no more than points deleted would.
TEST_F(plexcore_server, released_points_do_not_hold_the_server)
{
    CComPtr<IClassFactory> factory = factory_of(stelmar::clsid::point);
    ASSERT_NE(factory, nullptr);
    // Each point is released at the end of its iteration, so twenty create and release rounds run
    // before the check.
    for (int i = 0; i < 20; ++i) {
        CComPtr<IUnknown> point;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&point)), S_OK);
    }
    factory.Release();
    EXPECT_EQ(can_unload_now_(), S_OK);
}

} // namespace
