#include "datasets/find_host_dataset.h"

#include "datasets/open_host_dataset.h"
#include "entry/process_mode.h"

#include "stelmar/dataset.h"
#include "stelmar/map_layers.h"

namespace tess {
namespace {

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

CComPtr<IUnknown> find_host_dataset(stelmar::geoprocessing_utilities* utilities, BSTR name, const wide_string& path)
{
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
