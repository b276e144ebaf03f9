/*
 * Builds an empty host geometry from a numeric type code, through the host's factory when one is
 * given or by class id otherwise, then sets its Z and M awareness and spatial reference.
 */
#include "writing/make_geometry.h"

#include "stelmar/class_ids.h"
#include "winc/atl.h"

namespace tess {

namespace {

HRESULT create_without_factory(int type, CComPtr<stelmar::geometry>& made)
{
    switch (type) {
    case 1: return made.CoCreateInstance(stelmar::clsid::point);
    case 2: return made.CoCreateInstance(stelmar::clsid::multipoint);
    case 3: return made.CoCreateInstance(stelmar::clsid::polyline);
    case 4: return made.CoCreateInstance(stelmar::clsid::polygon);
    default: return E_NOTIMPL;
    }
}

} // namespace

HRESULT make_geometry(stelmar::geometry_factory* factory, int type, stelmar::spatial_reference* sr, bool has_z,
                      bool has_m, stelmar::geometry** out)
{
    CComPtr<stelmar::geometry> made;
    // Only S_OK goes on: any other code, a success code included, comes back as is, and whatever
    // was made is released with `made`.
    const HRESULT created = factory ? factory->create_geometry(type, &made) : create_without_factory(type, made);
    if (created != S_OK) return created;
    // A host that answers S_OK with nothing has made nothing.
    if (!made) return E_UNEXPECTED;

    // It is emptied first, so the caller starts with no coordinates. A geometry without the Z or M
    // interface keeps its own awareness.
    made->set_empty();
    if (has_z) {
        if (CComQIPtr<stelmar::z_aware> z{static_cast<IUnknown*>(made.p)}) z->put_z_aware(VARIANT_TRUE);
    }
    if (has_m) {
        if (CComQIPtr<stelmar::m_aware> m{static_cast<IUnknown*>(made.p)}) m->put_m_aware(VARIANT_TRUE);
    }
    if (sr) made->put_spatial_reference(sr);

    if (!out) return E_POINTER;
    *out = made.Detach();
    return S_OK;
}

} // namespace tess
