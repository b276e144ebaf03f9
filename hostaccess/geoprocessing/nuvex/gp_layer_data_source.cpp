// The catalog path of the dataset behind a layer value; the value's text
// when there is none.
#include "geoprocessing/nuvex/gp_layer_data_source.h"

#include "geoprocessing/gp_value_converters.h"

#include "winc/atl.h"

namespace tess {

VARIANT gp_layer_data_source(stelmar::gp_value* value)
{
    CComQIPtr<stelmar::gp_layer_value> layer(value);
    if (!layer) return gp_value_as_text(value);
    CComPtr<stelmar::gp_data_element> element;
    layer->get_data_element(&element);
    CComBSTR path;
    if (element) element->get_catalog_path(&path);
    if (!path) return gp_value_as_text(value);
    VARIANT v{};
    v.vt = VT_BSTR;
    v.bstrVal = path.Detach();
    return v;
}

VARIANT gp_layer_value(stelmar::gp_value* value) { return gp_layer_data_source(value); }

} // namespace tess
