// The geoprocessing environment: gp_environment_owner (Nuvex) or the
// geoprocessing utilities (Dorrin) -> environment object ->
// gp_environment_holder -> array of settings. One list of settings per
// file, read on first use and kept for the process, so a value changed
// through its object stays changed.
#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "geoprocessing/element_list.h"
#include "geoprocessing/environment_file.h"
#include "geoprocessing/environment_object.h"

#include "stelmar/gp_environment.h"

#include <map>
#include <memory>
#include <mutex>

namespace host {
namespace {

class gp_setting_object final : public com_object<gp_setting_object, stelmar::gp_environment_setting> {
public:
    explicit gp_setting_object(environment_entry entry) : entry_(std::move(entry)) {}
    HRESULT get_name(BSTR* name) override { return put_text(entry_.name, name); }
    HRESULT get_value(stelmar::gp_value** value) override { return hand_out(entry_.value, value); }

private:
    environment_entry entry_;
};

// Each get_settings call makes a new array, but every array shares one element_list through the
// shared_ptr. All of them therefore hand out the same setting objects.
class gp_settings_array final : public com_object<gp_settings_array, stelmar::gp_array> {
public:
    explicit gp_settings_array(std::shared_ptr<const element_list> settings) : settings_(std::move(settings)) {}
    HRESULT get_count(LONG* count) override { return settings_->count(count); }
    HRESULT get_element(LONG index, IUnknown** element) override { return settings_->element(index, element); }

private:
    std::shared_ptr<const element_list> settings_;
};

class gp_environment_object final : public com_object<gp_environment_object, stelmar::gp_environment_holder> {
public:
    explicit gp_environment_object(std::shared_ptr<const element_list> settings) : settings_(std::move(settings)) {}
    HRESULT get_settings(stelmar::gp_array** settings) override
    {
        return gp_settings_array::create_instance(winc::iid_of<stelmar::gp_array>(), reinterpret_cast<void**>(settings),
                                                  settings_);
    }

private:
    std::shared_ptr<const element_list> settings_;
};

// Lists are cached by file path. If TESS_HOST_ENVIRONMENT_FILE changes during the process, the new
// file is read while the old list stays cached under its own path.
struct environment_cache {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const element_list>> by_file;
};

// Never destroyed, as the open map: values released at exit would call into
// GDAL after it shut down.
environment_cache& the_environments()
{
    static environment_cache* instance = new environment_cache;
    return *instance;
}

// A file that does not read is tried again on the next use.
HRESULT environment_settings(std::shared_ptr<const element_list>& out)
{
    // The path is worked out again on every call, so the environment variable is read on each use.
    const std::string path = environment_file_path();
    environment_cache& cache = the_environments();
    // The lock is held while the file is read. Concurrent first callers therefore read the file
    // once: later callers wait and then find the cached list.
    std::lock_guard guard(cache.lock);
    if (auto found = cache.by_file.find(path); found != cache.by_file.end()) {
        out = found->second;
        return S_OK;
    }
    auto read = read_environment_file(path);
    // On failure nothing is cached, and the reason text becomes the error description.
    if (auto* failure = std::get_if<std::u16string>(&read)) return report_failure(E_FAIL, *failure);
    auto settings = std::make_shared<element_list>();
    for (auto& entry : std::get<std::vector<environment_entry>>(read)) {
        CComPtr<stelmar::gp_environment_setting> setting;
        const HRESULT hr = gp_setting_object::create_instance(winc::iid_of<stelmar::gp_environment_setting>(),
                                                              reinterpret_cast<void**>(&setting), std::move(entry));
        // When a setting object cannot be created, the function returns before caching, and the
        // partly built list is released.
        if (FAILED(hr)) return hr;
        settings->append(setting);
    }
    out = settings;
    // `out` and the cache share the same list.
    cache.by_file.emplace(path, std::move(settings));
    return S_OK;
}

class gp_environment_owner_object final
    : public com_object<gp_environment_owner_object, stelmar::gp_environment_owner> {
public:
    // Each call makes a new environment object, but its settings come from the cache.
    HRESULT get_environment(IUnknown** environment) override { return make_environment_object(environment); }
};

} // namespace

HRESULT make_environment_object(IUnknown** environment)
{
    if (environment == nullptr) return E_POINTER;
    *environment = nullptr;
    return guarded([&] {
        std::shared_ptr<const element_list> settings;
        const HRESULT hr = environment_settings(settings);
        if (FAILED(hr)) return hr;
        // The object is created answering IUnknown, and callers query it for
        // gp_environment_holder.
        return gp_environment_object::create_instance(IID_IUnknown, reinterpret_cast<void**>(environment),
                                                      std::move(settings));
    });
}

} // namespace host

namespace plexcore {

HRESULT create_gp_environment_owner(REFIID riid, void** object)
{
    // The owner holds no state, and riid is passed straight through to create_instance.
    return host::gp_environment_owner_object::create_instance(riid, object);
}

} // namespace plexcore
