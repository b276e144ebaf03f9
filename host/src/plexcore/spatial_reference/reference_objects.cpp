/*
 * Implements the host's spatial reference objects on top of GDAL: ogr_reference owns an
 * OGRSpatialReference, and unknown_reference stands for no coordinate system. Both share
 * reference_base, which fixes the factory code and the UTF-16 export text at construction and
 * holds a reference_grid that the default setters change in place. make_spatial_reference clones a
 * caller's GDAL reference, sets the traditional GIS axis order, finds its factory code and wraps
 * the copy. ogr_spatial_reference goes the other way, giving back the GDAL reference inside an
 * object of the host's making, or null.
 */
#include "reference_objects.h"

#include "com_object.h"
#include "ogr_reference.h"
#include "reference_grid.h"
#include "spatial_reference_object.h"

#include "winc/errors.h"
#include "winc/text.h"
#include "winc/vartype.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

namespace plexcore {
namespace {

// What both kinds of reference share: the code, the exported text (fixed at
// creation, since the coordinate system never changes) and the grid.
template <class Derived, class... Markers>
class reference_base
    : public host::com_object<Derived, stelmar::spatial_reference, stelmar::spatial_reference_resolution,
                              stelmar::spatial_reference_tolerance, stelmar::spatial_reference_precision,
                              Markers...> {
public:
    // Gives 0 for an unknown reference and for one whose code could not be identified.
    HRESULT get_factory_code(LONG* code) override
    {
        if (code == nullptr) return E_POINTER;
        *code = code_;
        return S_OK;
    }

    // The length in UTF-16 code units, without a terminator; this exact length is enough for
    // export_text.
    HRESULT get_text_length(LONG* length) override
    {
        if (length == nullptr) return E_POINTER;
        *length = static_cast<LONG>(text_.size());
        return S_OK;
    }

    // Fills at most `length` code units, and writes a terminator only when there is room past the
    // text: with a text of 10 units, length 10 copies it unterminated and length 11 also writes
    // buffer[10]. A buffer that is too short is left holding an empty string, if it has room for
    // one, and the call fails.
    HRESULT export_text(BSTR buffer, LONG length) override
    {
        if (length < 0) return host::report_failure(E_INVALIDARG, u"the text buffer has a negative length");
        // A null buffer passes only with length 0, which then succeeds only for an empty text.
        if (buffer == nullptr && length > 0) return E_POINTER;
        const auto capacity = static_cast<size_t>(length);
        if (text_.size() > capacity) {
            if (capacity > 0) buffer[0] = u'\0';
            return host::report_failure(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
                                        u"the text buffer is too short for the spatial reference");
        }
        std::copy(text_.begin(), text_.end(), buffer);
        if (text_.size() < capacity) buffer[text_.size()] = u'\0';
        return S_OK;
    }

    // Each setter changes this object's own grid and always succeeds; as in reference_grid, set
    // the domain before the resolutions, and the resolutions before the tolerances.
    HRESULT set_default_domain() override { return done(&reference_grid::set_default_domain); }
    HRESULT set_default_xy_resolution() override { return done(&reference_grid::set_default_xy_resolution); }
    HRESULT set_default_z_resolution() override { return done(&reference_grid::set_default_z_resolution); }
    HRESULT set_default_m_resolution() override { return done(&reference_grid::set_default_m_resolution); }
    HRESULT set_default_xy_tolerance() override { return done(&reference_grid::set_default_xy_tolerance); }
    HRESULT set_default_z_tolerance() override { return done(&reference_grid::set_default_z_tolerance); }
    HRESULT set_default_m_tolerance() override { return done(&reference_grid::set_default_m_tolerance); }

    HRESULT get_high_precision(VARIANT_BOOL* high) override
    {
        if (high == nullptr) return E_POINTER;
        *high = grid_.high_precision() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // Any nonzero value counts as true, not only VARIANT_TRUE.
    HRESULT put_high_precision(VARIANT_BOOL high) override
    {
        grid_.set_high_precision(high != VARIANT_FALSE);
        return S_OK;
    }

protected:
    reference_base(LONG code, std::u16string text, reference_grid grid)
        : code_(code), text_(std::move(text)), grid_(grid)
    {
    }

private:
    // Takes a pointer to a reference_grid member, so the seven setters share one body.
    HRESULT done(void (reference_grid::*set)())
    {
        (grid_.*set)();
        return S_OK;
    }

    LONG code_;
    std::u16string text_;
    reference_grid grid_;
};

// A geographic system gets angular units, sized in radians; every other system, projected or
// geocentric, gets linear units sized in metres.
reference_grid grid_for(const OGRSpatialReference& srs)
{
    if (srs.IsGeographic()) return {reference_grid::units::angular, srs.GetAngularUnits(nullptr)};
    return {reference_grid::units::linear, srs.GetLinearUnits(nullptr)};
}

std::u16string exported_text(const OGRSpatialReference& srs)
{
    // GDAL's texts are UTF-8; one that is not still exports, with U+FFFD.
    return winc::utf8_to_utf16(host_wkt(srs));
}

class ogr_reference final : public reference_base<ogr_reference> {
public:
    // The base is initialised before srs_, so exported_text and grid_for read *srs before the move
    // empties it.
    ogr_reference(std::unique_ptr<OGRSpatialReference> srs, LONG code)
        : reference_base(code, exported_text(*srs), grid_for(*srs)), srs_(std::move(srs))
    {
    }
    const OGRSpatialReference& srs() const { return *srs_; }

private:
    std::unique_ptr<OGRSpatialReference> srs_;
};

class unknown_reference final
    : public reference_base<unknown_reference, stelmar::unknown_coordinate_system> {
public:
    // Code 0, empty text and a grid of unknown units, whose defaults use the metre constants
    // unconverted.
    unknown_reference() : reference_base(0, {}, {reference_grid::units::unknown, 1.0}) {}
};

} // namespace

// *out is cleared before anything can fail, so a caller sees null on every error, including a null
// srs.
HRESULT new_spatial_reference(std::unique_ptr<OGRSpatialReference> srs, LONG code,
                              stelmar::spatial_reference** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!srs) return E_POINTER;
    // Asks for the spatial_reference interface, which matches the type of `out`, so the
    // reinterpret_cast holds.
    return ogr_reference::create_instance(winc::iid_of<stelmar::spatial_reference>(),
                                          reinterpret_cast<void**>(out), std::move(srs), code);
}

// riid is passed through, so a caller may ask for any interface the object implements,
// unknown_coordinate_system among them.
HRESULT create_unknown_coordinate_system(REFIID riid, void** object)
{
    return unknown_reference::create_instance(riid, object);
}

} // namespace plexcore

namespace host {

HRESULT make_spatial_reference(const OGRSpatialReference* srs, stelmar::spatial_reference** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // A missing or empty GDAL reference gives the unknown object rather than an error.
    if (srs == nullptr || srs->IsEmpty())
        return plexcore::create_unknown_coordinate_system(winc::iid_of<stelmar::spatial_reference>(),
                                                          reinterpret_cast<void**>(out));
    try {
        // The object owns its own copy, so the axis order is set on the copy and the caller's
        // reference keeps its own.
        std::unique_ptr<OGRSpatialReference> copy(srs->Clone());
        if (!copy) return E_OUTOFMEMORY;
        copy->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        // The code is found on the copy after the axis order is set, in the form the object keeps.
        const LONG code = plexcore::factory_code_of(*copy);
        return plexcore::new_spatial_reference(std::move(copy), code, out);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        return report_failure(E_FAIL, e.what());
    }
}

const OGRSpatialReference* ogr_spatial_reference(stelmar::spatial_reference* reference)
{
    // Plexcore's other classes hand in only references of the host's own
    // making, all polymorphic, so the cast is the ownership test.
    const auto* ours = dynamic_cast<plexcore::ogr_reference*>(reference);
    // Null both for an unknown reference and for any object that is not an ogr_reference.
    return ours != nullptr ? &ours->srs() : nullptr;
}

} // namespace host
