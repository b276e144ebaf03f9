// The Dorrin host's geoprocessing utilities: its own face with the open
// map's lookups and the environment; a layer keeps its selection in its
// selection set, so no ids are handed out here.
#include "datasets/geoprocessing_utilities_base.h"
#include "geoprocessing/environment_object.h"

#include "stelmar/dorrin_layers.h"

namespace host {
namespace {

class geoprocessing_utilities_object final
    : public geoprocessing_utilities_base<geoprocessing_utilities_object, stelmar::dorrin_geoprocessing_utilities> {
public:
    HRESULT get_selected_ids(IUnknown*, stelmar::enum_ids** ids) override
    {
        if (ids == nullptr) return E_POINTER;
        *ids = nullptr;
        return report_failure(E_NOTIMPL, u"a Dorrin layer hands out its selection as a selection set");
    }

    HRESULT get_environment(IUnknown** environment) override { return make_environment_object(environment); }
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_geoprocessing_utilities(REFIID riid, void** object)
{
    return host::geoprocessing_utilities_object::create_instance(riid, object);
}

} // namespace plexcore
