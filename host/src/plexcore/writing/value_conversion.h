// Values of a row buffer into the OGR feature that carries them.
#pragma once

#include "datasets/fields_object.h"

#include "stelmar/geometry.h"

#include "winc/variant.h"

class OGRFeature;

namespace host {

class geometry_core;

// Puts `value` into the attribute field `record` of `feature` (see
// row_buffer::put_value). Throws std::invalid_argument, leaving the field as
// it was, for a value that does not convert or does not fit.
void put_attribute(OGRFeature& feature, const field_record& record, const VARIANT& value);

// Puts a copy of `shape` (null: none) as the geometry of `feature`, a row of
// a feature class whose geometry field is `record`. Throws
// std::invalid_argument for a geometry that is not a host geometry of the
// field's type.
void put_shape(OGRFeature& feature, const field_record& record, stelmar::geometry* shape);
// The same for a shape already known to be a host geometry.
void put_shape(OGRFeature& feature, const field_record& record, const geometry_core& shape);

// An OLE date as calendar date and clock time, the time rounded to the
// millisecond.
struct clock_time {
    int year, month, day, hour, minute;
    double seconds;
};
clock_time clock_of_ole_date(double date);

} // namespace host
