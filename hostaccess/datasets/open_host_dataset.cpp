#include "datasets/open_host_dataset.h"

#include "entry/process_mode.h"
#include "entry/server_context.h"

#include "stelmar/class_ids.h"
#include "stelmar/dataset.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/map_layers.h"

#include <limits>

namespace tess {
namespace {

CComBSTR copy_path(const wide_string& path)
{
    if (path.size() > std::numeric_limits<UINT>::max()) AtlThrow(E_OUTOFMEMORY);
    // Never a null BSTR, so that an empty path reaches the host as empty text.
    CComBSTR copy;
    copy.Attach(SysAllocStringLen(path.data(), static_cast<UINT>(path.size())));
    if (!copy) AtlThrow(E_OUTOFMEMORY);
    return copy;
}

// The outcome of the layer lookup: a layer that settles the search (found or
// refused), or nothing of that name, when the search goes on.
struct layer_answer {
    bool settled = false;
    CComPtr<IUnknown> object;
};

layer_answer look_up_layer(stelmar::geoprocessing_utilities* utilities, BSTR name)
{
    CComPtr<IUnknown> found;
    utilities->find_layer(name, &found);
    CComQIPtr<stelmar::layer> layer(found);
    if (!layer) return {};
    VARIANT_BOOL valid = VARIANT_FALSE;
    layer->get_valid(&valid);
    if (!valid) return {true, nullptr};
    const bool readable = CComQIPtr<stelmar::image_layer>(found) || CComQIPtr<stelmar::feature_layer>(found) ||
                          CComQIPtr<stelmar::raster_layer>(found);
    if (!readable) return {true, nullptr};
    return {true, found};
}

} // namespace

bool is_image_service_url(std::u16string_view path) noexcept
{
    constexpr std::u16string_view scheme = u"https://";
    constexpr std::u16string_view ending = u"/ImageServer";
    return path.size() > scheme.size() + ending.size() && path.substr(0, scheme.size()) == scheme &&
           path.substr(path.size() - ending.size()) == ending;
}

CComPtr<IUnknown> open_host_dataset(const wide_string& path)
{
    CComBSTR name = copy_path(path);
    CComPtr<stelmar::geoprocessing_utilities> utilities;
    if (utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, any_server_context) != S_OK ||
        !utilities)
        return nullptr;

    // Only whether an object comes back counts, never the lookup's HRESULT.
    if (in_process_mode.load(std::memory_order_relaxed)) {
        layer_answer layer = look_up_layer(utilities, name);
        if (layer.settled) return layer.object;
        CComPtr<IUnknown> member;
        utilities->find_map_member(name, &member);
        if (member) return member;
    }

    CComPtr<IUnknown> opened;
    utilities->open_from_path(name, &opened);
    if (opened) return opened;

    if (!is_image_service_url(path)) return nullptr;
    CComPtr<IUnknown> service;
    utilities->open_image_service(name, &service);
    CComQIPtr<stelmar::dataset> dataset(service);
    if (!dataset) return nullptr;
    return CComPtr<IUnknown>(dataset.p);
}

} // namespace tess
