// Raster properties set by name (the "nrow", "nodata", "mosaic" ... keys).
#pragma once

#include "raster/host_raster_object.h"

#include <map>
#include <string>

namespace tess {

using raster_update_handler = bool (*)(host_raster_object& object, const VARIANT& value);

const std::map<std::string, raster_update_handler>& raster_update_handlers();
const std::map<std::u16string, raster_update_handler>& mosaic_update_handlers();

bool set_raster_nrow(host_raster_object& object, const VARIANT& value);
bool set_raster_ncol(host_raster_object& object, const VARIANT& value);
bool set_raster_pixel_type(host_raster_object& object, const VARIANT& value);
bool set_raster_resampling_type(host_raster_object& object, const VARIANT& value);
bool set_raster_extent(host_raster_object& object, const VARIANT& value);
bool set_raster_nodata(host_raster_object& object, const VARIANT& value);
bool set_raster_colormap(host_raster_object& object, const VARIANT& value);
bool set_raster_mosaic(host_raster_object& object, const VARIANT& value);

bool set_mosaic_method(host_raster_object& object, const VARIANT& value);
bool set_mosaic_operator(host_raster_object& object, const VARIANT& value);
bool set_mosaic_lock_raster_id(host_raster_object& object, const VARIANT& value);
bool set_mosaic_order_field(host_raster_object& object, const VARIANT& value);
bool set_mosaic_order_value(host_raster_object& object, const VARIANT& value);
bool set_mosaic_ascending(host_raster_object& object, const VARIANT& value);

// The NoData value converted to the raster's value type `type`, as the
// "nodata" key takes it; false when the value or type is refused.
bool nodata_for_type(const VARIANT& value, VARTYPE type, VARIANT& out);

} // namespace tess
