// The entries of the 40 registered .Call routines, one function per routine,
// named after its R name with '.' written as '_'. For a guarded routine this
// is the function its thunk hands to the dispatcher (it runs on the host
// thread); for a direct routine it is what R calls, inside r_entry, on the
// calling thread. Each is defined in the file of the concept it belongs to.
// Arguments arrive as R passes them (unprotected by us, protected by R).
#pragma once

#include "r/r_api.h"

namespace tess::r::routines {

// Package-level routines (rows 1-12).
SEXP tess_write(SEXP path, SEXP args);                                  // guarded
SEXP tess_fromWkt2P4(SEXP x);                                           // guarded
SEXP tess_fromP42Wkt(SEXP x);                                           // guarded
SEXP tess_error(SEXP text);                                             // direct
SEXP tess_warning(SEXP text);                                           // direct
SEXP tess_getEnv();                                                     // guarded
SEXP tess_initialize();                                                 // direct
SEXP tess_progress_label(SEXP label);                                   // direct
SEXP tess_progress_pos(SEXP position);                                  // direct
SEXP object_release_internals(SEXP object);                             // guarded
SEXP tess_delete(SEXP path);                                            // guarded
SEXP tess_portal(SEXP url, SEXP username, SEXP password, SEXP token);   // direct

// Class methods (rows 13-40), all guarded; the first argument is the R
// object that carries (or receives) `.ptr`.
SEXP dataset_create(SEXP object);
SEXP dataset_open(SEXP object, SEXP path);
SEXP dataset_type(SEXP object);
SEXP dataset_extent(SEXP object);
SEXP dataset_sr(SEXP object);
SEXP dataset_props(SEXP object);
SEXP dataset_metadata(SEXP object);
SEXP dataset_is_table(SEXP object);
SEXP dataset_is_feature_class(SEXP object);

SEXP table_create_from(SEXP object, SEXP source);
SEXP table_fields(SEXP object);
SEXP table_select(SEXP object, SEXP fields, SEXP args);

SEXP feature_class_create_from(SEXP object, SEXP source);
SEXP feature_class_shape_info(SEXP object);

SEXP container_create_from(SEXP object, SEXP source);
SEXP container_children(SEXP object);

SEXP raster_dataset_create_from(SEXP object, SEXP source);

SEXP raster_mosaic_dataset_create_from(SEXP object, SEXP source);

SEXP raster_create(SEXP object, SEXP source, SEXP args);
SEXP raster_sr(SEXP object);
SEXP raster_rasterinfo(SEXP object);
SEXP raster_attribute_table(SEXP object);
SEXP raster_update(SEXP object, SEXP args);
SEXP raster_fill_pixelblock(SEXP object, SEXP a, SEXP b, SEXP c);
SEXP raster_begin(SEXP object, SEXP a);
SEXP raster_commit(SEXP object, SEXP a);
SEXP raster_write_pixelblock(SEXP object, SEXP a, SEXP b);
SEXP raster_save_as(SEXP object, SEXP a, SEXP b);

} // namespace tess::r::routines
