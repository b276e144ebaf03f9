// An object's extent as a named list: the object itself when it is an
// envelope, else a geodataset's extent.
#include "geoprocessing/geodataset_extent_to_list.h"

#include "datasets/dataset_description.h"

#include "stelmar/dataset.h"
#include "stelmar/envelope.h"

#include "winc/atl.h"

namespace tess {

VARIANT geodataset_extent_to_list(IUnknown* object)
{
    CComQIPtr<stelmar::envelope> envelope(object);
    if (!envelope) {
        if (CComQIPtr<stelmar::geodataset> geodataset(object); geodataset) geodataset->get_extent(&envelope);
    }
    return extent_to_list(envelope);
}

} // namespace tess
