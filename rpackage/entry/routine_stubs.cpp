// Routines not built yet: each returns R NULL. Whoever builds one defines it
// in the file of its concept and deletes its line here.
#include "entry/routines.h"

namespace tess::r::routines {

SEXP raster_create(SEXP, SEXP, SEXP) { return R_NilValue; }
SEXP raster_sr(SEXP) { return R_NilValue; }
SEXP raster_rasterinfo(SEXP) { return R_NilValue; }
SEXP raster_attribute_table(SEXP) { return R_NilValue; }
SEXP raster_update(SEXP, SEXP) { return R_NilValue; }
SEXP raster_fill_pixelblock(SEXP, SEXP, SEXP, SEXP) { return R_NilValue; }
SEXP raster_commit(SEXP, SEXP) { return R_NilValue; }
SEXP raster_write_pixelblock(SEXP, SEXP, SEXP) { return R_NilValue; }
SEXP raster_save_as(SEXP, SEXP, SEXP) { return R_NilValue; }

} // namespace tess::r::routines

