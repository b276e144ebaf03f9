// Routines that call one dataset_object operation and return its value.
#include "handles/native_handle.h"
#include "entry/routines.h"
#include "r/variant_to_r.h"

#include "winc/atl.h"

namespace tess::r {

namespace {

using variant_operation = VARIANT (dataset_object::*)();
using bool_operation = bool (dataset_object::*)();

// Gives null both when object carries no dataset wrapper and when the wrapper holds no dataset,
// and each getter returns R NULL for either case.
dataset_object* dataset_of(SEXP object)
{
    object_wrapper* wrapper = dataset_wrapper_of(object);
    return wrapper ? wrapper->dataset.get() : nullptr;
}

// A failed operation gives VT_NULL, and so R NULL: nothing to report here.
SEXP variant_getter(SEXP object, variant_operation operation)
{
    dataset_object* dataset = dataset_of(object);
    if (!dataset)
        return R_NilValue;
    // Attach takes ownership of the VARIANT the operation returned, so CComVariant clears it on
    // every return path, including the VT_NULL one.
    CComVariant value;
    VARIANT result = (dataset->*operation)();
    value.Attach(&result);
    if (value.vt == VT_NULL)
        return R_NilValue;
    return variant_to_r(value);
}

SEXP bool_getter(SEXP object, bool_operation operation)
{
    dataset_object* dataset = dataset_of(object);
    if (!dataset)
        return R_NilValue;
    // The result is always TRUE or FALSE, never NA, because the operation returns a plain C++
    // bool.
    return Rf_ScalarLogical((dataset->*operation)() ? TRUE : FALSE);
}

} // namespace

namespace routines {

// Each routine only binds one dataset_object member function to a getter, and so it inherits that
// getter's NULL handling.
SEXP dataset_extent(SEXP object) { return variant_getter(object, &dataset_object::extent); }
SEXP dataset_sr(SEXP object) { return variant_getter(object, &dataset_object::sr); }
SEXP dataset_props(SEXP object) { return variant_getter(object, &dataset_object::props); }
SEXP dataset_metadata(SEXP object) { return variant_getter(object, &dataset_object::metadata); }
SEXP table_fields(SEXP object) { return variant_getter(object, &dataset_object::fields); }
SEXP feature_class_shape_info(SEXP object) { return variant_getter(object, &dataset_object::shape_info); }
SEXP dataset_is_table(SEXP object) { return bool_getter(object, &dataset_object::is_table); }
SEXP dataset_is_feature_class(SEXP object) { return bool_getter(object, &dataset_object::is_feature_class); }

} // namespace routines

} // namespace tess::r
