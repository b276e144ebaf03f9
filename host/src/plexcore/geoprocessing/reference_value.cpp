// GPSpatialReference and GPCoordinateSystem: a spatial reference, written as
// its WKT; set from WKT or "EPSG:<code>".
#include "geoprocessing/value_base.h"
#include "geoprocessing/value_kinds.h"
#include "geoprocessing/value_texts.h"

#include "stelmar/spatial_reference.h"

namespace plexcore {
HRESULT create_spatial_reference_factory(REFIID riid, void** object);
}

namespace host {
namespace {

// `Accessor` is the extra interface this value answers. The spatial-reference and
// coordinate-system types share all their behaviour and differ only in that interface and their
// type name.
template <class Accessor>
class gp_reference_value final : public gp_value_base<gp_reference_value<Accessor>, Accessor> {
    using base = gp_value_base<gp_reference_value<Accessor>, Accessor>;

public:
    explicit gp_reference_value(std::u16string type_name) : base(std::move(type_name)) {}

    bool empty() const { return !reference_; }
    void clear() { reference_.Release(); }

    // WKT is exported in two steps: the length is asked for first, then the text is exported into
    // a buffer of that size. Any failure, or a length of 0 or less, gives empty text, the same as
    // an empty value.
    std::u16string text() const
    {
        if (!reference_) return {};
        LONG length = 0;
        if (FAILED(reference_->get_text_length(&length)) || length <= 0) return {};
        CComBSTR wkt{int(length)};
        if (!wkt || FAILED(reference_->export_text(wkt, length))) return {};
        return std::u16string(view_of(wkt));
    }

    // A factory is made on each call. Failure to make one is returned unchanged, without the
    // refuse message.
    HRESULT assign_text(std::u16string_view text)
    {
        CComPtr<stelmar::spatial_reference_factory> factory;
        HRESULT hr = plexcore::create_spatial_reference_factory(winc::iid_of<stelmar::spatial_reference_factory>(),
                                                                reinterpret_cast<void**>(&factory));
        if (FAILED(hr)) return hr;
        CComPtr<stelmar::spatial_reference> made;
        const std::u16string_view trimmed = trim_blanks(text);
        // The prefix test is case-blind and needs more than the five prefix characters, so a bare
        // "EPSG:" goes to the WKT branch. For example, "epsg: 4326" gives code 4326, because
        // read_long trims the blank.
        if (trimmed.size() > 5 && winc::ascii_upper(trimmed.substr(0, 5)) == u"EPSG:") {
            const auto code = read_long(trimmed.substr(5));
            if (!code) return this->refuse(u"not an EPSG code: '" + std::u16string(text) + u"'");
            hr = factory->create_from_factory_code(*code, &made);
        } else {
            LONG read = 0;
            // The untrimmed text is parsed as WKT. The count of characters read is not used.
            hr = factory->create_from_text(CComBSTR(int(text.size()), text.data()), &read, &made);
        }
        // On any failure the earlier reference is kept.
        if (FAILED(hr) || !made) return this->refuse(u"neither WKT nor EPSG:<code>: '" + std::u16string(text) + u"'");
        reference_ = made;
        return S_OK;
    }

    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        return hand_out(reference_, reference);
    }

private:
    CComPtr<stelmar::spatial_reference> reference_;
};

} // namespace

HRESULT make_spatial_reference_value(stelmar::gp_value** out)
{
    return gp_reference_value<stelmar::gp_spatial_reference_value>::create_instance(
        winc::iid_of<stelmar::gp_value>(), reinterpret_cast<void**>(out), std::u16string(u"GPSpatialReference"));
}

HRESULT make_coordinate_system_value(stelmar::gp_value** out)
{
    return gp_reference_value<stelmar::gp_coordinate_system_value>::create_instance(
        winc::iid_of<stelmar::gp_value>(), reinterpret_cast<void**>(out), std::u16string(u"GPCoordinateSystem"));
}

} // namespace host
