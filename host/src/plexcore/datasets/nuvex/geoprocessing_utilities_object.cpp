// The Nuvex host's geoprocessing utilities: a layer's selected ids.
#include "datasets/geoprocessing_utilities_base.h"
#include "datasets/id_enumeration.h"
#include "open_map/layer_objects.h"

#include "stelmar/query.h"

namespace host {
namespace {

class geoprocessing_utilities_object final : public geoprocessing_utilities_base<geoprocessing_utilities_object> {
public:
    // Only Plexcore's own layers carry a selection; any other object that
    // answers the marker has none to give.
    HRESULT get_selected_ids(IUnknown* layer, stelmar::enum_ids** ids) override
    {
        if (ids == nullptr) return E_POINTER;
        *ids = nullptr;
        if (!CComQIPtr<stelmar::layer_selection>(layer))
            return report_failure(E_INVALIDARG, u"only layers of the open map have selected ids");
        return guarded([&] {
            const selectable_layer* selectable = selectable_layer_of(layer);
            auto selection = selectable ? selectable->selection() : std::nullopt;
            if (!selection) return S_FALSE;
            return make_id_enumeration(std::move(*selection), ids);
        });
    }
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_geoprocessing_utilities(REFIID riid, void** object)
{
    return host::geoprocessing_utilities_object::create_instance(riid, object);
}

} // namespace plexcore
