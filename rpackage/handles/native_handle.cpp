/*
 * Finds, makes and frees the native handle behind an R object's `.ptr`. Every lookup applies the
 * same checks: the value must be an external pointer, its `raster` tag must match the kind asked
 * for, and its address must be in native_wrapper's live table with the matching kind, so stale or
 * foreign pointers read as no wrapper. new_handle builds a handle in a fixed order, and
 * finalize_handle clears before deleting, so a second finalization does nothing.
 */
#include "handles/native_handle.h"

#include "r/r_protect.h"

namespace tess::r {

namespace {

// Values R lets us give a `.ptr`: NULL, symbols and strings cannot carry one
// (R would raise an error from inside the routine).
bool can_hold_handle(SEXP object)
{
    if (!object || object == R_NilValue)
        return false;
    // An S4 object may have a type outside the list below, so it is accepted before the switch.
    if (IS_S4_OBJECT(object))
        return true;
    switch (TYPEOF(object)) {
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case CPLXSXP:
    case STRSXP:
    case RAWSXP:
    case VECSXP:
    case EXPRSXP:
    case LISTSXP:
    case ENVSXP:
    case CLOSXP:
    case EXTPTRSXP:
        return true;
    default:
        return false;
    }
}

// Anything but an external pointer, an integer left in `.ptr` for instance, gives null, which
// live_at also turns into null.
void* address_of(SEXP handle) { return TYPEOF(handle) == EXTPTRSXP ? R_ExternalPtrAddr(handle) : nullptr; }

// An untagged handle has R NULL as its tag, so it reads as not raster.
bool tagged_raster(SEXP handle) { return R_ExternalPtrTag(handle) == raster_tag_symbol(); }

// Both the tag and the wrapper's own kind must agree: a dataset wrapper found behind a
// `raster`-tagged handle is rejected.
native_wrapper* live_wrapper_of(SEXP handle, wrapper_kind kind, bool raster_tag)
{
    if (TYPEOF(handle) != EXTPTRSXP || tagged_raster(handle) != raster_tag)
        return nullptr;
    native_wrapper* wrapper = native_wrapper::live_at(R_ExternalPtrAddr(handle));
    return wrapper && wrapper->kind() == kind ? wrapper : nullptr;
}

// One instance per class gives each class its own finalizer function, though every one does the
// same work.
template <handle_class>
void finalize(SEXP handle)
{
    finalize_handle(handle);
}

// When object cannot hold a handle, R NULL comes back and *made is left as it was, so callers set
// it to null first.
SEXP new_handle(SEXP object, handle_class cls, native_wrapper* (*make)(), native_wrapper** made)
{
    if (!can_hold_handle(object))
        return R_NilValue;
    protect_counter protect;
    SEXP handle = protect.protect(R_MakeExternalPtr(nullptr, R_NilValue, R_NilValue));
    if (cls == handle_class::raster)
        R_SetExternalPtrTag(handle, raster_tag_symbol());
    // The finalizer comes first, then the wrapper: from the moment the handle
    // holds it, the handle owns it, and no R allocation can strand it.
    R_RegisterCFinalizerEx(handle, finalizer_of(cls), TRUE);
    // Should make throw, the handle already has its finalizer but a null address, which
    // finalize_handle ignores.
    native_wrapper* wrapper = make();
    R_SetExternalPtrAddr(handle, wrapper);
    // Any earlier `.ptr` is replaced, not finalized; its own finalizer runs when R collects it.
    store_handle(object, handle);
    *made = wrapper;
    return handle;
}

} // namespace

// Installed symbols are never collected, so keeping one in a static needs no protection.
SEXP ptr_symbol()
{
    static const SEXP symbol = Rf_install(".ptr");
    return symbol;
}

SEXP raster_tag_symbol()
{
    static const SEXP symbol = Rf_install("raster");
    return symbol;
}

SEXP handle_of(SEXP object)
{
    if (!can_hold_handle(object))
        return R_NilValue;
    // An S4 object without the slot gives R NULL instead of the error R_do_slot would raise.
    if (IS_S4_OBJECT(object))
        return R_has_slot(object, ptr_symbol()) ? R_do_slot(object, ptr_symbol()) : R_NilValue;
    return Rf_getAttrib(object, ptr_symbol());
}

// After object.release_internals stores R NULL, a non-S4 object reads false, since setting an
// attribute to NULL removes it, while an S4 object still has the slot and reads true.
bool has_handle(SEXP object)
{
    if (!can_hold_handle(object))
        return false;
    if (IS_S4_OBJECT(object))
        return R_has_slot(object, ptr_symbol());
    return Rf_getAttrib(object, ptr_symbol()) != R_NilValue;
}

void store_handle(SEXP object, SEXP handle)
{
    if (!can_hold_handle(object))
        return;
    if (IS_S4_OBJECT(object))
        R_do_slot_assign(object, ptr_symbol(), handle);
    else
        Rf_setAttrib(object, ptr_symbol(), handle);
}

bool is_raster_handle(SEXP handle) { return TYPEOF(handle) == EXTPTRSXP && tagged_raster(handle); }

native_wrapper* wrapper_of(SEXP object) { return native_wrapper::live_at(address_of(handle_of(object))); }

object_wrapper* dataset_wrapper_of(SEXP object)
{
    return static_cast<object_wrapper*>(live_wrapper_of(handle_of(object), wrapper_kind::dataset, false));
}

raster_wrapper* raster_wrapper_of(SEXP object)
{
    return static_cast<raster_wrapper*>(live_wrapper_of(handle_of(object), wrapper_kind::raster, true));
}

// Safe to call twice or on anything: a second call finds the pointer cleared, and a non-pointer
// gives a null address, so both return at once.
void finalize_handle(SEXP handle) noexcept
{
    native_wrapper* wrapper = native_wrapper::live_at(address_of(handle));
    if (!wrapper)
        return;
    // Cleared first: whatever the deletion does, no R object can reach the
    // wrapper any more.
    R_ClearExternalPtr(handle);
    delete wrapper;
}

R_CFinalizer_t finalizer_of(handle_class cls)
{
    // Every enumerator has a case; the line after the switch is reached only by a value outside
    // them.
    switch (cls) {
    case handle_class::dataset:
        return finalize<handle_class::dataset>;
    case handle_class::table:
        return finalize<handle_class::table>;
    case handle_class::feature_class:
        return finalize<handle_class::feature_class>;
    case handle_class::container:
        return finalize<handle_class::container>;
    case handle_class::raster_dataset:
        return finalize<handle_class::raster_dataset>;
    case handle_class::raster_mosaic_dataset:
        return finalize<handle_class::raster_mosaic_dataset>;
    case handle_class::raster:
        return finalize<handle_class::raster>;
    }
    return finalize<handle_class::dataset>;
}

SEXP attach_object_wrapper(SEXP object, handle_class cls, object_wrapper** wrapper)
{
    native_wrapper* made = nullptr;
    // A raster class is made a dataset one, so an object_wrapper's handle is never tagged `raster`
    // and dataset_wrapper_of can still find it.
    SEXP handle = new_handle(object, cls == handle_class::raster ? handle_class::dataset : cls,
                             [] () -> native_wrapper* { return new object_wrapper; }, &made);
    // A null wrapper is allowed, as dataset.create passes; when no handle was made, *wrapper is
    // set to null.
    if (wrapper)
        *wrapper = static_cast<object_wrapper*>(made);
    return handle;
}

SEXP attach_raster_wrapper(SEXP object, raster_wrapper** wrapper)
{
    native_wrapper* made = nullptr;
    SEXP handle = new_handle(object, handle_class::raster, [] () -> native_wrapper* { return new raster_wrapper; },
                             &made);
    if (wrapper)
        *wrapper = static_cast<raster_wrapper*>(made);
    return handle;
}

} // namespace tess::r
