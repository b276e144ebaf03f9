// The raster's spatial reference, description and attribute table.
#include "dispatch/error_reporting.h"
#include "entry/routines.h"
#include "handles/method_forwarders.h"
#include "r/column_records.h"
#include "r/columns_to_r.h"
#include "r/variant_to_r.h"

#include "winc/atl.h"

namespace tess::r {
namespace {

using raster_variant_operation = VARIANT (raster_object::*)();

// Calls the given getter on the live raster and gives variant_to_r's conversion; R NULL when the
// handle is gone or the getter gives VT_NULL.
SEXP variant_of(raster_wrapper& wrapper, raster_variant_operation operation)
{
    if (!wrapper.raster) return R_NilValue;
    CComVariant value;
    VARIANT result = (wrapper.raster.get()->*operation)();
    // Attach takes over the returned VARIANT without a copy, so it is cleared when value leaves
    // scope, on the VT_NULL return as well.
    value.Attach(&result);
    if (value.vt == VT_NULL) return R_NilValue;
    return variant_to_r(value);
}

SEXP sr_of(raster_wrapper& wrapper) { return variant_of(wrapper, &raster_object::sr); }
SEXP rasterinfo_of(raster_wrapper& wrapper) { return variant_of(wrapper, &raster_object::rasterinfo); }

SEXP attribute_table_of(raster_wrapper& wrapper)
{
    if (!wrapper.raster) return R_NilValue;
    column_record_list records(wrapper.raster->attribute_table());
    // Any empty record list, whatever stopped the read, is reported through report_library_error
    // with the text "COM error".
    if (records.empty()) return report_library_error("COM error");
    return columns_to_r_list(records.records());
}

} // namespace

SEXP routines::raster_sr(SEXP object) { return forward_to_raster(object, sr_of); }
SEXP routines::raster_rasterinfo(SEXP object) { return forward_to_raster(object, rasterinfo_of); }
SEXP routines::raster_attribute_table(SEXP object) { return forward_to_raster(object, attribute_table_of); }

} // namespace tess::r
