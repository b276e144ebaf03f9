#include "datasets/find_host_dataset.h"

#include "entry/process_mode.h"
#include "lists/variant_helpers.h"

#include "stelmar/dataset.h"
#include "stelmar/dorrin_layers.h"
#include "stelmar/map_layers.h"

namespace tess {
namespace {

CComPtr<IUnknown> dataset_of(IUnknown* object)
{
    CComQIPtr<stelmar::dataset> dataset(object);
    return CComPtr<IUnknown>(dataset.p);
}

// A name of the open map settles the search once something has it: a layer
// or member whose data is missing gives null, whatever its kind.
bool look_up_in_map(stelmar::dorrin_geoprocessing_utilities* utilities, BSTR name, CComPtr<IUnknown>& result)
{
    CComPtr<IUnknown> layer;
    utilities->find_layer(name, &layer);
    if (layer) {
        if (host_flag(CComQIPtr<stelmar::layer>(layer).p, &stelmar::layer::get_valid)) result = dataset_of(layer);
        return true;
    }
    CComPtr<IUnknown> member;
    utilities->find_map_member(name, &member);
    if (!member) return false;
    CComQIPtr<stelmar::member_validity> validity(member);
    if (!validity || host_flag(validity.p, &stelmar::member_validity::get_valid)) result = dataset_of(member);
    return true;
}

} // namespace

// No image services: a text that names nothing in the map is a catalog path.
CComPtr<IUnknown> find_host_dataset(stelmar::geoprocessing_utilities* utilities, BSTR name, const wide_string&)
{
    if (in_process_mode.load(std::memory_order_relaxed)) {
        CComQIPtr<stelmar::dorrin_geoprocessing_utilities> map_lookups(utilities);
        CComPtr<IUnknown> found;
        if (map_lookups && look_up_in_map(map_lookups, name, found)) return found;
    }
    CComPtr<IUnknown> opened;
    utilities->open_from_path(name, &opened);
    return opened;
}

} // namespace tess
