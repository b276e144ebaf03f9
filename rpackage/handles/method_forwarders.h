// Method routines find the wrapper behind their R object and hand it to the
// implementation with the routine's further arguments, in order. An object
// whose handle is missing, cleared or of the other kind (a raster handed to a
// dataset method, or the reverse) gives R NULL, and nothing is called.
//
//   SEXP routines::table_select(SEXP object, SEXP fields, SEXP args)
//   {
//       return forward_to_dataset(object, select_rows, fields, args);
//   }
//   // with SEXP select_rows(object_wrapper& table, SEXP fields, SEXP args);
#pragma once

#include "handles/native_handle.h"

#include <concepts>

namespace tess::r {

// The wrapper may still be empty (dataset.open is what fills it).
template <std::same_as<SEXP>... A>
SEXP forward_to_dataset(SEXP object, SEXP (*implementation)(object_wrapper&, A...), A... args)
{
    object_wrapper* wrapper = dataset_wrapper_of(object);
    return wrapper ? implementation(*wrapper, args...) : R_NilValue;
}

template <std::same_as<SEXP>... A>
SEXP forward_to_raster(SEXP object, SEXP (*implementation)(raster_wrapper&, A...), A... args)
{
    raster_wrapper* wrapper = raster_wrapper_of(object);
    return wrapper ? implementation(*wrapper, args...) : R_NilValue;
}

} // namespace tess::r
