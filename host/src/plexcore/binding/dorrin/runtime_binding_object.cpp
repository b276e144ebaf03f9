// The Dorrin host's runtime binding: binding the process to the installed
// product loads its host library, Mirelm.so, from the bin folder; the
// library then stays for the life of the process.
#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "install_folder.h"

#include "stelmar/runtime_binding.h"

#include "winc/loader.h"
#include "winc/text.h"

#include <filesystem>
#include <mutex>
#include <string>

namespace host {
namespace {

constexpr char16_t installed_version[] = u"" PLEXCORE_VERSION_TEXT;

std::mutex binding_lock;

class runtime_binding_object final : public com_object<runtime_binding_object, stelmar::runtime_binding> {
public:
    // A null version asks for none in particular; as everywhere in COM an
    // empty text is the same as null.
    HRESULT bind(LONG product, BSTR version, VARIANT_BOOL* bound) override
    {
        if (bound != nullptr) *bound = VARIANT_FALSE;
        return guarded([&] {
            if (product != stelmar::host_product::dorrin)
                return report_failure(E_INVALIDARG, "product code " + std::to_string(product) +
                                                        " is not installed here (Tessellon Dorrin is product code " +
                                                        std::to_string(stelmar::host_product::dorrin) + ")");
            if (SysStringLen(version) != 0 && view_of(version) != installed_version)
                return report_failure(E_INVALIDARG, u"Tessellon Dorrin " + std::u16string(installed_version) +
                                                        u" is installed, not version " +
                                                        std::u16string(view_of(version)));
            // Without its own folder a relative path would load whatever
            // the current folder holds.
            const std::filesystem::path install = install_folder();
            if (install.empty()) return report_failure(E_FAIL, u"the host's installation folder is unknown");
            const std::string path = (install / "bin" / "Mirelm.so").string();
            const std::u16string library = winc::utf8_to_utf16(path);
            std::lock_guard guard(binding_lock);
            if (GetModuleHandleW(library.c_str()) != nullptr) return S_OK;
            if (LoadLibraryW(library.c_str()) == nullptr)
                return report_failure(E_FAIL, "the host library " + path + " does not load");
            if (bound != nullptr) *bound = VARIANT_TRUE;
            return S_OK;
        });
    }
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_runtime_binding(REFIID riid, void** object)
{
    return host::runtime_binding_object::create_instance(riid, object);
}

} // namespace plexcore
