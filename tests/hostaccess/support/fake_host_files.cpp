/*
 * Helpers for host-access tests copy a library into a folder, load the core library from a bin
 * folder, and give a module's path as text for failure messages. gdal_probe_double registers one
 * static class factory with COM under the gdal_probe class id for the double's lifetime. It
 * chooses whether instances can be created and reads how many were. Because the factory is static,
 * its `created` count is never reset and carries over from one double to the next.
 */
#include "fake_host_files.h"

#include "entry/module_path.h"

#include "stelmar/class_ids.h"

#include <gtest/gtest.h>

namespace tess::testing {
namespace {

// One static object serves as the class object and as every instance.
class probe_factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object is static, so the counts are constant and nothing is ever deleted.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** object) override
    {
        *object = nullptr;
        if (!creatable) return CLASS_E_CLASSNOTAVAILABLE;
        // The count is raised before the interface is queried, so a request for an interface the
        // factory lacks still counts.
        ++created;
        return QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    bool creatable = false;
    int created = 0;
};

probe_factory the_probe_factory;

} // namespace

void place_library(const std::filesystem::path& folder, const std::string& name, const std::string& library)
{
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(library, folder / name, std::filesystem::copy_options::overwrite_existing);
}

HMODULE load_core(const std::filesystem::path& bin)
{
    const std::u16string path = winc::utf8_to_utf16((bin / "Plexcore.so").string());
    HMODULE core = LoadLibraryExW(path.c_str(), nullptr, 0);
    // A failed load is recorded against the test, but null is still returned to the caller.
    EXPECT_NE(core, nullptr) << (bin / "Plexcore.so");
    return core;
}

std::string module_path(HMODULE module)
{
    if (!module) return "<none>";
    const std::optional<std::u16string> path = module_file_name(module);
    return path ? winc::utf16_to_utf8(*path) : "<unreadable>";
}

gdal_probe_double::gdal_probe_double(bool creatable)
{
    the_probe_factory.creatable = creatable;
    EXPECT_EQ(CoRegisterClassObject(stelmar::clsid::gdal_probe, &the_probe_factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
}

gdal_probe_double::~gdal_probe_double() { CoRevokeClassObject(cookie_); }

int gdal_probe_double::created() const { return the_probe_factory.created; }

} // namespace tess::testing
