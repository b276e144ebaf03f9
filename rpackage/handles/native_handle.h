// The native handle of an R object of the package's classes: an external
// pointer stored as `.ptr` (the S4 slot, or the attribute of a non-S4 value),
// whose address is a native_wrapper owned by the handle. Raster handles carry
// the tag `raster`; dataset handles carry none. A handle is used only as what
// it is: anything else in `.ptr` reads as no handle.
#pragma once

#include "handles/native_wrapper.h"
#include "r/r_api.h"

namespace tess::r {

// The symbols `.ptr` and `raster`, installed once.
SEXP ptr_symbol();
SEXP raster_tag_symbol();

// The `.ptr` of object: its slot when it is an S4 object that has one, else
// its attribute; R NULL when absent.
SEXP handle_of(SEXP object);
// True when object has a `.ptr` (slot or attribute), whatever it holds.
bool has_handle(SEXP object);
// Stores handle as object's `.ptr` (slot or attribute).
void store_handle(SEXP object, SEXP handle);

// True when handle is an external pointer tagged `raster`, live or cleared.
bool is_raster_handle(SEXP handle);

// The live wrapper behind object's handle, whatever its kind; null when the
// handle is missing, cleared or not ours.
native_wrapper* wrapper_of(SEXP object);
// The dataset wrapper behind an untagged handle; null otherwise, a raster
// handle included.
object_wrapper* dataset_wrapper_of(SEXP object);
// The raster wrapper behind a handle tagged `raster`; null otherwise.
raster_wrapper* raster_wrapper_of(SEXP object);

// Deletes the wrapper a handle still owns and clears the pointer, so that
// every R object sharing the handle sees it gone. Handles not made here are
// left alone.
void finalize_handle(SEXP handle) noexcept;

// The class whose finalizer a handle gets; all of them finalize alike.
enum class handle_class { dataset, table, feature_class, container, raster_dataset, raster_mosaic_dataset, raster };
R_CFinalizer_t finalizer_of(handle_class cls);

// A new empty object_wrapper in a new handle with the class's finalizer
// (onexit too), stored as object's `.ptr`; returns the handle (unprotected:
// object keeps it) and the wrapper.
SEXP attach_object_wrapper(SEXP object, handle_class cls, object_wrapper** wrapper);
// The same with a new empty raster_wrapper; the handle is tagged `raster`.
SEXP attach_raster_wrapper(SEXP object, raster_wrapper** wrapper);

} // namespace tess::r
