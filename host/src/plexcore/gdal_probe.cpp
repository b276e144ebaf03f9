// Its only job is to exist: a caller that can create it knows the host
// offers GDAL on the default library search path.
#include "com_object.h"

namespace plexcore {
namespace {

class gdal_probe final : public host::com_object<gdal_probe, IUnknown> {};

} // namespace

HRESULT create_gdal_probe(REFIID riid, void** object)
{
    return gdal_probe::create_instance(riid, object);
}

} // namespace plexcore
