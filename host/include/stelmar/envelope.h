// A rectangle in the coordinates of its spatial reference: what datasets hand
// out as their extent and what callers build to pass one in.
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct spatial_reference;

// Created empty (class envelope). An empty envelope reads NaN coordinates.
struct envelope : IUnknown {
    WINC_IID("17E2DA5A-3770-4BA8-806F-C2CDFD76239D");
    // The four coordinates in one request: S_OK, also for an empty envelope
    // (four NaN). E_POINTER when any out-argument is null; nothing written then.
    virtual HRESULT query_coords(double* xmin, double* ymin, double* xmax, double* ymax) = 0;
    // S_OK; the corners are ordered (min <= max) and the envelope is no longer
    // empty. E_INVALIDARG for a NaN coordinate, leaving the envelope as it was.
    virtual HRESULT put_coords(double xmin, double ymin, double xmax, double ymax) = 0;
    virtual HRESULT get_xmin(double* value) = 0;
    virtual HRESULT get_ymin(double* value) = 0;
    virtual HRESULT get_xmax(double* value) = 0;
    virtual HRESULT get_ymax(double* value) = 0;
    // xmax - xmin and ymax - ymin; 0 for an empty envelope.
    virtual HRESULT get_width(double* value) = 0;
    virtual HRESULT get_height(double* value) = 0;
    virtual HRESULT get_is_empty(VARIANT_BOOL* empty) = 0;
    virtual HRESULT set_empty() = 0;
    // S_OK + a new reference, or S_FALSE + null when it has none.
    virtual HRESULT get_spatial_reference(spatial_reference** reference) = 0;
    // Keeps a reference to `reference` (null clears it); S_OK.
    virtual HRESULT put_spatial_reference(spatial_reference* reference) = 0;
};

} // namespace stelmar
