/*
 * Turns an envelope into a named list of four doubles keyed xmin, ymin, xmax and ymax, in that
 * order. It gives VT_NULL for a null envelope.
 */
#include "datasets/dataset_description.h"

#include "lists/named_list.h"
#include "lists/variant_results.h"

#include "stelmar/envelope.h"

#include <array>

namespace tess {

VARIANT extent_to_list(stelmar::envelope* envelope)
{
    if (!envelope) return null_variant();
    static constexpr std::array<const char16_t*, 4> keys = {u"xmin", u"ymin", u"xmax", u"ymax"};
    CComSafeArray<BSTR> names(static_cast<ULONG>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        CComBSTR name(keys[i]);
        // Detach moves each BSTR into the array, which then owns it.
        names.GetAt(static_cast<LONG>(i)) = name.Detach();
    }
    CComSafeArray<double> coordinates(static_cast<ULONG>(keys.size()));
    // Starting at zero means a query that fails without writing gives an all-zero extent, not
    // uninitialised values.
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    envelope->query_coords(&xmin, &ymin, &xmax, &ymax);
    coordinates.GetAt(0) = xmin;
    coordinates.GetAt(1) = ymin;
    coordinates.GetAt(2) = xmax;
    coordinates.GetAt(3) = ymax;
    SAFEARRAY* values = coordinates.Detach();
    return pack_named_list(names.Detach(), values);
}

} // namespace tess
