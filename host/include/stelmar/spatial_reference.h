// Spatial references: the factory that makes them, the reference itself and
// the domain, resolution and precision settings it carries.
//
// Texts are WKT 1 in the host's own dialect (the one GDAL's ESRI morph
// writes); factory codes are the host's well-known IDs: EPSG codes, and for
// codes EPSG lacks the code of another authority (ESRI 102100 and the like).
#pragma once

#include "winc/unknown.h"
#include "winc/vartype.h"

namespace stelmar {

struct spatial_reference;

// A predefined reference found by name. It only names the reference; the
// reference itself comes from the factory's create_from_factory_code.
struct predefined_entry : IUnknown {
    WINC_IID("AFA69485-DDBB-4359-B302-6F5194FFE2E2");
    // S_OK and the code that create_from_factory_code turns back into this
    // reference (never 0).
    virtual HRESULT get_factory_code(LONG* code) = 0;
    // S_OK and the reference's name as the lookup found it (a new BSTR).
    virtual HRESULT get_name(BSTR* name) = 0;
};

struct spatial_reference_factory : IUnknown {
    WINC_IID("C52D38CB-91C5-4B6F-801B-3A6E6770E03F");
    // S_OK and a new reference for a code of EPSG or, when EPSG lacks it, of
    // another authority; a failing HRESULT and a null reference for a code
    // that no authority knows (0 and negative codes included).
    virtual HRESULT create_from_factory_code(LONG code, spatial_reference** reference) = 0;
    // S_OK and a new reference for a WKT text in either dialect (OGC WKT 1 or
    // 2, or the host's); `chars_read` (may be null) gets the characters
    // consumed: the whole text on success, 0 on failure. A failing HRESULT
    // and a null reference when the text is not WKT GDAL can read.
    virtual HRESULT create_from_text(BSTR text, LONG* chars_read, spatial_reference** reference) = 0;
    // S_OK and an entry when a coordinate reference system of exactly this
    // name exists (case is not significant); S_FALSE and a null entry when
    // none has it; a failing HRESULT for a null or empty name.
    virtual HRESULT find_predefined(BSTR name, predefined_entry** entry) = 0;
};

struct spatial_reference : IUnknown {
    WINC_IID("390554FA-5931-4D76-A129-37E4DFB1366A");
    // S_OK and the factory code, 0 when the reference has none (made from a
    // text that names no authority, or the unknown coordinate system).
    virtual HRESULT get_factory_code(LONG* code) = 0;
    // S_OK and the length in UTF-16 characters (no terminator) of the text
    // export_text writes; 0 for the unknown coordinate system.
    virtual HRESULT get_text_length(LONG* length) = 0;
    // Writes the WKT into `buffer`, which holds `length` characters (a BSTR
    // of get_text_length's length fits exactly), and a zero after it when
    // there is room. S_OK when the whole text fitted; when it does not, the
    // buffer gets an empty text (when length > 0) and the result is
    // HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER).
    virtual HRESULT export_text(BSTR buffer, LONG length) = 0;
};

// The reference's domain and resolution. The operations set the host's
// defaults, in this order of dependence: the domain first, then the
// resolutions that depend on it and on the precision flag.
struct spatial_reference_resolution : IUnknown {
    WINC_IID("EFA6B6D9-BCCD-4C98-9BCD-21087A88281C");
    // S_OK; the x/y, z and m domains become the defaults for the reference's
    // units (the whole extent a coordinate of that system can take).
    virtual HRESULT set_default_domain() = 0;
    // S_OK; the x/y resolution becomes the default for the units and the
    // precision flag.
    virtual HRESULT set_default_xy_resolution() = 0;
    // S_OK; the z resolution becomes the default.
    virtual HRESULT set_default_z_resolution() = 0;
    // S_OK; the m resolution becomes the default.
    virtual HRESULT set_default_m_resolution() = 0;
};

// The reference's cluster tolerances; each is the default of its resolution.
struct spatial_reference_tolerance : IUnknown {
    WINC_IID("B9262637-EE18-48F0-92DA-C42B6E60A1E3");
    // S_OK; the x/y tolerance becomes the default (ten x/y resolutions).
    virtual HRESULT set_default_xy_tolerance() = 0;
    // S_OK; the z tolerance becomes the default.
    virtual HRESULT set_default_z_tolerance() = 0;
    // S_OK; the m tolerance becomes the default.
    virtual HRESULT set_default_m_tolerance() = 0;
};

// Whether coordinates are stored at high precision; it decides the defaults
// the resolution interface sets. A new reference has high precision off.
struct spatial_reference_precision : IUnknown {
    WINC_IID("22607C25-6228-44FC-9657-98BBCF4B388B");
    // S_OK and VARIANT_TRUE or VARIANT_FALSE.
    virtual HRESULT get_high_precision(VARIANT_BOOL* high) = 0;
    // S_OK; any non-zero value turns high precision on.
    virtual HRESULT put_high_precision(VARIANT_BOOL high) = 0;
};

// Answered only by the unknown coordinate system: a reference that states
// no coordinate system at all (factory code 0, an empty text).
struct unknown_coordinate_system : IUnknown {
    WINC_IID("6000A9CD-BB51-4F80-8475-73DE25F06D22");
};

} // namespace stelmar
