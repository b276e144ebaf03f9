/*
 * Provides the COM storage and raster definition objects, which only collect settings for a later
 * raster creation. Their setters write into plain fields, and some accept a value and keep
 * nothing: compression quality, pyramid levels and the managed flag. settings_of and reference_of
 * read the fields back through the holder interfaces, found by dynamic_cast on the object's
 * IUnknown identity. Null or foreign objects therefore give default settings or a null reference.
 */
#include "rasters/creation_definitions.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "rasters/raster_support.h"

namespace host {
namespace {

// A non-COM side interface for settings_of to reach the settings of this file's own objects.
class storage_holder {
public:
    virtual const storage_settings& settings() const = 0;

protected:
    ~storage_holder() = default;
};

class storage_definition_object final
    : public com_object<storage_definition_object, stelmar::storage_definition, stelmar::storage_definition_options>,
      public storage_holder {
public:
    const storage_settings& settings() const override { return settings_; }

    HRESULT put_origin(stelmar::point* origin) override
    {
        double x = 0, y = 0;
        // When the point yields no coordinates, E_INVALIDARG is returned and both fields keep
        // their old values, so x and y only ever change together.
        if (!coords_of(origin, x, y)) return report_failure(E_INVALIDARG, u"the origin has no coordinates");
        settings_.origin_x = x, settings_.origin_y = y;
        return S_OK;
    }
    HRESULT put_cell_size(stelmar::point* size) override
    {
        double x = 0, y = 0;
        if (!coords_of(size, x, y)) return report_failure(E_INVALIDARG, u"the cell size has no coordinates");
        settings_.cell_x = x, settings_.cell_y = y;
        return S_OK;
    }
    // Accepted and dropped, like put_pyramid_levels.
    HRESULT put_compression_quality(LONG) override { return S_OK; }
    HRESULT get_tile_width(LONG* width) override { return put_long(settings_.tile_width, width); }
    HRESULT put_tile_width(LONG width) override { return put_tile(settings_.tile_width, width); }
    HRESULT get_tile_height(LONG* height) override { return put_long(settings_.tile_height, height); }
    HRESULT put_tile_height(LONG height) override { return put_tile(settings_.tile_height, height); }

    HRESULT put_creation_text(BSTR text) override
    {
        return guarded([&] {
            auto utf8 = utf8_of(text);
            // When utf8_of gives no text, the old creation text is kept.
            if (!utf8) return report_failure(E_INVALIDARG, u"the creation text is not valid text");
            settings_.creation_text = std::move(*utf8);
            return S_OK;
        });
    }
    HRESULT put_pyramid_levels(LONG) override { return S_OK; }

private:
    static HRESULT put_tile(LONG& field, LONG value)
    {
        // Sides under 16 are refused, leaving the default of 128 or the last accepted value.
        if (value < 16) return report_failure(E_INVALIDARG, u"tiles are at least 16 cells a side");
        field = value;
        return S_OK;
    }

    storage_settings settings_;
};

class definition_holder {
public:
    virtual CComPtr<stelmar::spatial_reference> reference() const = 0;

protected:
    ~definition_holder() = default;
};

class raster_definition_object final : public com_object<raster_definition_object, stelmar::raster_definition>,
                                       public definition_holder {
public:
    // Hands out another reference to the stored object, which may be null.
    CComPtr<stelmar::spatial_reference> reference() const override { return reference_; }

    HRESULT put_spatial_reference(stelmar::spatial_reference* reference) override
    {
        // Null is accepted and clears the reference.
        reference_ = reference;
        return S_OK;
    }
    HRESULT put_is_managed(VARIANT_BOOL) override { return S_OK; }

private:
    CComPtr<stelmar::spatial_reference> reference_;
};

// The IUnknown identity is needed because dynamic_cast from a COM interface pointer other than the
// object's identity may not find the holder base. Null and foreign objects give null.
template <class Holder> const Holder* holder_of(IUnknown* object)
{
    if (object == nullptr) return nullptr;
    CComPtr<IUnknown> identity;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
    return dynamic_cast<const Holder*>(identity.p);
}

} // namespace

storage_settings settings_of(stelmar::storage_definition* storage)
{
    const storage_holder* holder = holder_of<storage_holder>(storage);
    // Returns a copy, so later setter calls on the definition do not change it.
    return holder != nullptr ? holder->settings() : storage_settings{};
}

CComPtr<stelmar::spatial_reference> reference_of(stelmar::raster_definition* definition)
{
    const definition_holder* holder = holder_of<definition_holder>(definition);
    return holder != nullptr ? holder->reference() : CComPtr<stelmar::spatial_reference>();
}

} // namespace host

namespace plexcore {

HRESULT create_storage_definition(REFIID riid, void** object)
{
    return host::storage_definition_object::create_instance(riid, object);
}
HRESULT create_raster_definition(REFIID riid, void** object)
{
    return host::raster_definition_object::create_instance(riid, object);
}

} // namespace plexcore
