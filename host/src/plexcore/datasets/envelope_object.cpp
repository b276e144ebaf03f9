/*
 * Envelopes keep four coordinates and an empty flag. While an envelope is empty, its coordinates
 * read as NaN and its width and height as 0. make_envelope starts an envelope from an OGR extent,
 * and create_envelope makes an empty one for the creatable class.
 */
#include "datasets/envelope_object.h"

#include "com_object.h"

#include "winc/atl.h"

#include <ogr_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class envelope_object final : public com_object<envelope_object, stelmar::envelope> {
public:
    envelope_object() = default;
    envelope_object(const OGREnvelope* extent, stelmar::spatial_reference* reference)
        : reference_(reference)
    {
        // A null extent, or one OGR reports as not initialized, leaves the envelope empty.
        if (extent != nullptr && extent->IsInit())
            put_coords(extent->MinX, extent->MinY, extent->MaxX, extent->MaxY);
    }

    HRESULT query_coords(double* xmin, double* ymin, double* xmax, double* ymax) override
    {
        if (!xmin || !ymin || !xmax || !ymax) return E_POINTER;
        *xmin = empty_ ? nan : xmin_;
        *ymin = empty_ ? nan : ymin_;
        *xmax = empty_ ? nan : xmax_;
        *ymax = empty_ ? nan : ymax_;
        return S_OK;
    }

    HRESULT put_coords(double xmin, double ymin, double xmax, double ymax) override
    {
        // Only NaN is refused; infinite coordinates are stored as given.
        if (std::isnan(xmin) || std::isnan(ymin) || std::isnan(xmax) || std::isnan(ymax))
            return report_failure(E_INVALIDARG, u"an envelope's coordinates must be numbers");
        // Corners given in either order are sorted: put_coords(5, 1, 2, 3) stores xmin 2, xmax 5,
        // ymin 1, ymax 3.
        xmin_ = std::min(xmin, xmax);
        xmax_ = std::max(xmin, xmax);
        ymin_ = std::min(ymin, ymax);
        ymax_ = std::max(ymin, ymax);
        empty_ = false;
        return S_OK;
    }

    HRESULT get_xmin(double* value) override { return read(value, xmin_); }
    HRESULT get_ymin(double* value) override { return read(value, ymin_); }
    HRESULT get_xmax(double* value) override { return read(value, xmax_); }
    HRESULT get_ymax(double* value) override { return read(value, ymax_); }

    HRESULT get_width(double* value) override
    {
        if (value == nullptr) return E_POINTER;
        *value = empty_ ? 0.0 : xmax_ - xmin_;
        return S_OK;
    }

    HRESULT get_height(double* value) override
    {
        if (value == nullptr) return E_POINTER;
        *value = empty_ ? 0.0 : ymax_ - ymin_;
        return S_OK;
    }

    HRESULT get_is_empty(VARIANT_BOOL* empty) override
    {
        if (empty == nullptr) return E_POINTER;
        *empty = empty_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT set_empty() override
    {
        // The old coordinates stay stored but are hidden; the next put_coords replaces all four
        // and clears the flag.
        empty_ = true;
        return S_OK;
    }

    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        if (reference == nullptr) return E_POINTER;
        reference_.CopyTo(reference);
        // With no reference, the caller gets null and S_FALSE.
        return reference_ ? S_OK : S_FALSE;
    }

    HRESULT put_spatial_reference(stelmar::spatial_reference* reference) override
    {
        // A null reference is accepted and clears the one held.
        reference_ = reference;
        return S_OK;
    }

private:
    HRESULT read(double* out, double value) const
    {
        if (out == nullptr) return E_POINTER;
        *out = empty_ ? nan : value;
        return S_OK;
    }

    bool empty_ = true;
    double xmin_ = 0, ymin_ = 0, xmax_ = 0, ymax_ = 0;
    CComPtr<stelmar::spatial_reference> reference_;
};

} // namespace

HRESULT make_envelope(const OGREnvelope* extent, stelmar::spatial_reference* reference,
                      stelmar::envelope** out)
{
    return envelope_object::create_instance(winc::iid_of<stelmar::envelope>(),
                                            reinterpret_cast<void**>(out), extent, reference);
}

} // namespace host

namespace plexcore {

HRESULT create_envelope(REFIID riid, void** object)
{
    // With no extent and no reference, the envelope starts empty and without a spatial reference.
    return host::envelope_object::create_instance(riid, object);
}

} // namespace plexcore
