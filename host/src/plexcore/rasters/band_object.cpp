/*
 * Presents one band of a raster_store as a COM raster band, each call resolving through the
 * band_ref it was made with. While the store is pending, a dataset planned but not yet made,
 * answers come from the plan or from defaults: zero sizes, an empty grid, no colour map,
 * athematic. Otherwise they come from the live GDAL band. Grid properties refuse writes, while
 * NoData is recorded in the plan when pending and written into the file otherwise. band_holder
 * lets ref_of_band recover the band_ref of any object made here, and the free functions read
 * NoData and pixel type for either state.
 */
#include "rasters/band_object.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "rasters/band_nodata.h"
#include "rasters/band_statistics_object.h"
#include "rasters/colormap_object.h"
#include "rasters/pixel_types.h"
#include "rasters/raster_support.h"

#include "stelmar/colormap_access.h"
#include "stelmar/raster.h"

#include <gdal_priv.h>
#include <gdal_rat.h>

namespace host {
namespace {

// A plain C++ side interface, not a COM one: ref_of_band casts an object's IUnknown identity to it
// to get the band_ref back. The protected destructor keeps anyone from deleting an object through
// it.
class band_holder {
public:
    virtual const band_ref& ref() const = 0;

protected:
    ~band_holder() = default;
};

class band_object final : public com_object<band_object, stelmar::raster_band, stelmar::raster_props>,
                          public band_holder {
public:
    explicit band_object(band_ref ref) : ref_(std::move(ref)) {}

    const band_ref& ref() const override { return ref_; }

    HRESULT get_name(BSTR* name) override
    {
        // The name is "Band_" and the number unless the dataset exists and GDAL holds a non-empty
        // description: band 2 with no description is "Band_2".
        return guarded([&] {
            std::string text = "Band_" + std::to_string(ref_.number);
            if (!ref_.store->pending()) {
                const char* own = ref_.store->band(ref_.number).GetDescription();
                if (own != nullptr && *own != '\0') text = own;
            }
            return put_utf8(text, name);
        });
    }
    HRESULT get_band_number(LONG* number) override { return put_long(ref_.number, number); }

    HRESULT get_representation(LONG* code) override
    {
        return guarded([&] {
            // A band is thematic when it has a colour table or an attribute table with rows;
            // has_classes is reached only when there is no colour table. A pending band is always
            // athematic.
            const bool thematic = !ref_.store->pending() && (live().GetColorTable() != nullptr || has_classes());
            return put_long(thematic ? stelmar::band_representation::thematic
                                     : stelmar::band_representation::athematic,
                            code);
        });
    }
    HRESULT get_has_colormap(VARIANT_BOOL* has) override
    {
        return guarded([&] { return put_bool(!ref_.store->pending() && live().GetColorTable() != nullptr, has); });
    }
    HRESULT get_has_statistics(VARIANT_BOOL* has) override
    {
        return guarded([&] { return put_bool(!ref_.store->pending() && band_has_statistics(live()), has); });
    }
    HRESULT get_statistics(stelmar::band_statistics** statistics) override
    {
        if (statistics == nullptr) return E_POINTER;
        *statistics = nullptr;
        // The statistics object is a snapshot of the band's metadata items taken now, so later
        // compute_statistics calls do not reach it.
        return guarded([&] { return make_band_statistics(live(), statistics); });
    }
    HRESULT get_colormap(stelmar::colormap** colors) override
    {
        if (colors == nullptr) return E_POINTER;
        *colors = nullptr;
        return guarded([&] {
            const GDALColorTable* table = ref_.store->pending() ? nullptr : live().GetColorTable();
            // No table, or a pending store, gives S_FALSE with the out pointer left null.
            return table ? make_colormap(*table, colors) : S_FALSE;
        });
    }

    HRESULT get_height(LONG* rows) override
    {
        // A pending store has no GDAL band yet, so both sizes read as 0.
        return guarded([&] { return put_long(ref_.store->pending() ? 0 : live().GetYSize(), rows); });
    }
    HRESULT get_width(LONG* columns) override
    {
        return guarded([&] { return put_long(ref_.store->pending() ? 0 : live().GetXSize(), columns); });
    }
    // The band's size, reference, extent and pixel type belong to its dataset, so every setter
    // here fails with E_NOTIMPL.
    HRESULT put_height(LONG) override { return read_only(); }
    HRESULT put_width(LONG) override { return read_only(); }

    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        if (reference == nullptr) return E_POINTER;
        *reference = nullptr;
        return guarded([&] {
            // While pending, the reference is the plan's, and null when the plan has none.
            if (const pending_raster* plan = ref_.store->plan())
                return reference_for(plan->srs ? &*plan->srs : nullptr, reference);
            return reference_for(ref_.store->gdal().GetSpatialRef(), reference);
        });
    }
    HRESULT put_spatial_reference(stelmar::spatial_reference*) override { return read_only(); }

    HRESULT get_extent(stelmar::envelope** extent) override
    {
        if (extent == nullptr) return E_POINTER;
        *extent = nullptr;
        return guarded([&] {
            CComPtr<stelmar::spatial_reference> reference;
            // If this fails the reference stays null and the envelope is made without one.
            get_spatial_reference(&reference);
            return make_grid_envelope(ref_.store->pending() ? raster_grid{} : grid_of(ref_.store->gdal()), reference,
                                      extent);
        });
    }
    HRESULT put_extent(stelmar::envelope*) override { return read_only(); }

    HRESULT get_pixel_type(LONG* type) override
    {
        return guarded([&] { return put_long(band_pixel_type(ref_), type); });
    }
    HRESULT put_pixel_type(LONG) override { return read_only(); }

    HRESULT get_nodata(VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        return guarded([&] {
            VariantInit(value);
            // With no NoData the variant stays VT_EMPTY.
            if (auto nodata = band_nodata(ref_)) {
                // A stored value the cells' type cannot hold (-1 on bytes)
                // marks no cell: it is described as stored, not as the
                // valid cell value it would become in that type.
                *value = value_variant(band_pixel_type(ref_), *nodata);
                // Only integer cells get this check, and float cells are reported as value_variant
                // builds them. If the converted variant no longer equals the stored number, for
                // example -1 on a byte band, the stored number is returned as a double instead.
                const bool integer_cells = value->vt != VT_R4 && value->vt != VT_R8;
                if (integer_cells && number_of(*value) != *nodata) {
                    value->vt = VT_R8;
                    value->dblVal = *nodata;
                }
            }
            return S_OK;
        });
    }
    HRESULT put_nodata(VARIANT value) override
    {
        return guarded([&] {
            const auto number = number_of(value);
            // Anything number_of cannot read as a number is refused before the store is touched.
            if (!number) return report_failure(E_INVALIDARG, u"NoData must be a number");
            if (ref_.store->pending()) {
                // Recorded in the plan, where band_nodata reads it back for as long as the store
                // stays pending.
                ref_.store->plan_nodata(ref_.number, *number);
                return S_OK;
            }
            // put_band_nodata throws std::runtime_error when the format or GDAL refuses the value,
            // and the exception leaves through guarded.
            put_band_nodata(*ref_.store, ref_.number, *number);
            return S_OK;
        });
    }

    HRESULT get_cell_size(stelmar::point** size) override
    {
        return guarded([&] {
            // A pending store gives the cell size of an empty raster_grid.
            const raster_grid grid = ref_.store->pending() ? raster_grid{} : grid_of(ref_.store->gdal());
            return make_point(grid.cell_width(), grid.cell_height(), size);
        });
    }

private:
    // HFA gives every band an attribute table; one without rows holds no classes.
    bool has_classes() const
    {
        // The row count is what counts, since a table with no rows is present but empty.
        const GDALRasterAttributeTable* table = live().GetDefaultRAT();
        return table != nullptr && table->GetRowCount() > 0;
    }
    // Does not check pending itself, so every caller tests pending() before reaching it.
    GDALRasterBand& live() const { return ref_.store->band(ref_.number); }
    static HRESULT read_only() { return report_failure(E_NOTIMPL, u"a band takes its grid from its dataset"); }

    band_ref ref_;
};

} // namespace

HRESULT make_band(band_ref ref, stelmar::raster_band** out)
{
    return band_object::create_instance(winc::iid_of<stelmar::raster_band>(), reinterpret_cast<void**>(out),
                                        std::move(ref));
}

// Asking for IUnknown gives the object's identity, so the cast works whichever interface the
// caller holds. Foreign objects fail the dynamic_cast and give nullopt, and a copy of the ref is
// returned.
std::optional<band_ref> ref_of_band(IUnknown* band)
{
    if (band == nullptr) return std::nullopt;
    CComPtr<IUnknown> identity;
    if (FAILED(band->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return std::nullopt;
    auto* holder = dynamic_cast<band_holder*>(identity.p);
    if (holder == nullptr) return std::nullopt;
    return holder->ref();
}

std::optional<double> band_nodata(const band_ref& band)
{
    if (const pending_raster* plan = band.store->plan()) {
        // Band numbers run from 1 while the plan's list runs from 0: band 3 with a two-entry list
        // gives nullopt.
        if (band.number >= 1 && band.number <= int(plan->nodata.size())) return plan->nodata[band.number - 1];
        return std::nullopt;
    }
    int has = 0;
    // GDAL reports whether a value is set through has, and the returned number means nothing
    // without it.
    const double value = band.store->band(band.number).GetNoDataValue(&has);
    if (!has) return std::nullopt;
    return value;
}

LONG band_pixel_type(const band_ref& band)
{
    // While pending, every band reports the plan's single pixel type.
    if (const pending_raster* plan = band.store->plan()) return LONG(plan->pixel_type);
    return pixel_type_of(band.store->band(band.number));
}

} // namespace host
