// The method routines whose whole work is the forwarding itself.
#include "handles/method_forwarders.h"
#include "entry/routines.h"

namespace tess::r {

namespace {
SEXP begin_nothing(raster_wrapper&, SEXP) { return R_NilValue; }
} // namespace

// Registered for the raster class, but a raster needs no beginning: the
// handle is looked up and nothing else happens.
SEXP routines::raster_begin(SEXP object, SEXP argument) { return forward_to_raster(object, begin_nothing, argument); }

} // namespace tess::r
