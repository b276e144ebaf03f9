#include "open_map/layer_objects.h"

#include "com_object.h"
#include "datasets/object_support.h"

#include "stelmar/colormap_access.h"
#include "stelmar/table.h"

namespace host {
namespace {

// Until rasters are views of their own it only leads back to its dataset.
class image_raster_object final : public com_object<image_raster_object, stelmar::colormap_access> {
public:
    explicit image_raster_object(IUnknown* dataset) : dataset_(dataset) {}
    HRESULT get_raster_dataset(IUnknown** dataset) override { return hand_out(dataset_, dataset); }
    // An image layer shows its dataset as it is: no colour map or table of
    // its own.
    HRESULT get_colormap(stelmar::colormap** colors) override { return hand_out(CComPtr<stelmar::colormap>(), colors); }
    HRESULT put_colormap(stelmar::colormap*) override
    {
        return report_failure(E_NOTIMPL, u"an image layer's raster takes no colour map");
    }
    HRESULT get_attribute_table(stelmar::table** table) override
    {
        return hand_out(CComPtr<stelmar::table>(), table);
    }

private:
    CComPtr<IUnknown> dataset_;
};

} // namespace

HRESULT make_image_raster(IUnknown* dataset, IUnknown** raster)
{
    if (raster == nullptr) return E_POINTER;
    *raster = nullptr;
    if (dataset == nullptr) return S_FALSE;
    return image_raster_object::create_instance(IID_IUnknown, reinterpret_cast<void**>(raster), dataset);
}

} // namespace host
