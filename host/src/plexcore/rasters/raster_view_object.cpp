// The host's raster: a view over bands (raster_view.h).
#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "rasters/colormap_object.h"
#include "rasters/pixel_types.h"
#include "rasters/raster_creation.h"
#include "rasters/raster_sources.h"
#include "rasters/raster_view.h"
#include "rasters/attribute_table.h"
#include "spatial_reference/spatial_reference_object.h"

#include "stelmar/dataset.h"
#include "stelmar/raster_band.h"
#include "stelmar/workspace.h"

#include <gdal_priv.h>

#include <cmath>
#include <stdexcept>

namespace host {
namespace {

class raster_object final
    : public com_object<raster_object, stelmar::raster, stelmar::raster_props, stelmar::raster_band_collection,
                        stelmar::colormap_access, stelmar::raster_edit, stelmar::raster_lineage,
                        stelmar::raster_save_as, stelmar::raster_sources> {
public:
    explicit raster_object(raster_view view) : view_(std::move(view)) {}

    // raster
    HRESULT get_resampling(LONG* code) override { return put_long(view_.resampling, code); }
    HRESULT put_resampling(LONG code) override
    {
        // Invalid codes are refused and the current resampling stays as it was.
        if (!is_resampling(code)) return report_failure(E_INVALIDARG, u"resampling codes are 0 to 10");
        view_.resampling = code;
        return S_OK;
    }

    HRESULT create_pixel_block(stelmar::point* size, stelmar::pixel_block** block) override
    {
        if (block == nullptr) return E_POINTER;
        *block = nullptr;
        return guarded([&] {
            double columns = 0, rows = 0;
            // Sizes come in as doubles; the 1e9 cap on the cell count is checked before they are
            // cut to int. A size of (2.9, 3) makes a 2 by 3 block.
            if (!coords_of(size, columns, rows) || columns < 1 || rows < 1 || columns * rows > 1e9)
                return report_failure(E_INVALIDARG, u"a pixel block needs a size of at least one cell");
            // The block has one plane per band and takes the raster's effective pixel type, so a
            // put pixel type changes the blocks made afterwards.
            return make_pixel_block(int(columns), int(rows), int(view_.bands.size()), view_.effective_pixel_type(),
                                    block);
        });
    }

    HRESULT read(stelmar::point* corner, stelmar::pixel_block* block) override
    {
        return guarded([&] {
            double x = 0, y = 0;
            if (!coords_of(corner, x, y)) return report_failure(E_INVALIDARG, u"the corner has no coordinates");
            // The corner is floored: (2.7, -0.5) reads from column 2, row -1, and row -1 is filled
            // with NoData.
            read_view(view_, int(std::floor(x)), int(std::floor(y)), cells_of_block(block));
            return S_OK;
        });
    }

    // raster properties
    HRESULT get_height(LONG* rows) override { return put_long(view_.grid.rows, rows); }
    // Putting a size may store pending geodatabase bands once the extent has also been put.
    HRESULT put_height(LONG rows) override { return put_size(view_.grid.rows, rows); }
    HRESULT get_width(LONG* columns) override { return put_long(view_.grid.columns, columns); }
    HRESULT put_width(LONG columns) override { return put_size(view_.grid.columns, columns); }

    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        return hand_out(view_.reference, reference);
    }
    HRESULT put_spatial_reference(stelmar::spatial_reference* reference) override
    {
        // The reference is only held here; a different one makes direct fail, so reads then warp
        // and writes are refused.
        view_.reference = reference;
        return S_OK;
    }

    HRESULT get_extent(stelmar::envelope** extent) override
    {
        return guarded([&] { return make_grid_envelope(view_.grid, view_.reference, extent); });
    }
    HRESULT put_extent(stelmar::envelope* extent) override
    {
        return guarded([&] {
            raster_grid grid = view_.grid;
            // The new extent goes into a copy of the grid, so a refused extent leaves the old grid
            // unchanged.
            if (extent == nullptr || FAILED(extent->query_coords(&grid.xmin, &grid.ymin, &grid.xmax, &grid.ymax)) ||
                !(grid.xmax > grid.xmin) || !(grid.ymax > grid.ymin))
                return report_failure(E_INVALIDARG, u"an extent needs a width and a height");
            view_.grid = grid;
            // Storing pending bands waits for this flag as well as a positive size, so a grid made
            // only of defaults is never stored.
            view_.extent_put = true;
            store_if_ready();
            return S_OK;
        });
    }

    HRESULT get_pixel_type(LONG* type) override
    {
        return guarded([&] { return put_long(view_.effective_pixel_type(), type); });
    }
    HRESULT put_pixel_type(LONG type) override
    {
        if (!is_pixel_type(type)) return report_failure(E_INVALIDARG, u"pixel types are 0 to 14");
        view_.pixel_type = type;
        return S_OK;
    }

    HRESULT get_nodata(VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        return guarded([&] {
            VariantInit(value);
            // Without a NoData value the variant stays empty; otherwise it holds the value as the
            // effective pixel type.
            if (auto nodata = view_.effective_nodata()) *value = value_variant(view_.effective_pixel_type(), *nodata);
            return S_OK;
        });
    }
    HRESULT put_nodata(VARIANT value) override
    {
        const auto number = number_of(value);
        if (!number) return report_failure(E_INVALIDARG, u"NoData must be a number");
        // The value only changes this raster's view; the bands' own NoData is not touched.
        view_.nodata = *number;
        return S_OK;
    }

    HRESULT get_cell_size(stelmar::point** size) override
    {
        return guarded([&] { return make_point(view_.grid.cell_width(), view_.grid.cell_height(), size); });
    }

    // band collection
    HRESULT get_count(LONG* count) override { return put_long(LONG(view_.bands.size()), count); }
    HRESULT get_item(LONG index, stelmar::raster_band** band) override
    {
        if (band == nullptr) return E_POINTER;
        *band = nullptr;
        // The index is checked before guarded runs, so a bad index reports through index_outside.
        if (index < 0 || std::size_t(index) >= view_.bands.size())
            return index_outside("band", index, view_.bands.size());
        return guarded([&] { return make_band(view_.bands[index], band); });
    }
    HRESULT append(stelmar::raster_band* band) override
    {
        // Bands that did not come from this host's datasets are refused, because the view needs
        // their store.
        auto ref = ref_of_band(band);
        if (!ref) return report_failure(E_INVALIDARG, u"only bands of this host's raster datasets join a raster");
        view_.bands.push_back(std::move(*ref));
        return S_OK;
    }

    // colour-map access
    HRESULT get_raster_dataset(IUnknown** dataset) override
    {
        if (dataset == nullptr) return E_POINTER;
        *dataset = nullptr;
        CComPtr<stelmar::raster_dataset> found = source_dataset();
        if (!found) return S_FALSE;
        // S_FALSE is returned when neither the first band nor the view names a dataset.
        return found->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(dataset));
    }
    HRESULT get_colormap(stelmar::colormap** colors) override
    {
        if (colors == nullptr) return E_POINTER;
        *colors = nullptr;
        return guarded([&] {
            // A put colormap wins; otherwise the first band's colour table is converted, and a
            // pending or missing one gives S_FALSE.
            if (view_.colors) return hand_out(view_.colors, colors);
            if (view_.bands.empty() || view_.bands.front().store->pending()) return S_FALSE;
            const band_ref& first = view_.bands.front();
            const GDALColorTable* table = first.store->band(first.number).GetColorTable();
            if (table == nullptr) return S_FALSE;
            return make_colormap(*table, colors);
        });
    }
    HRESULT put_colormap(stelmar::colormap* colors) override
    {
        if (colors == nullptr) return E_POINTER;
        view_.colors = colors;
        return S_OK;
    }
    HRESULT get_attribute_table(stelmar::table** attributes) override
    {
        if (attributes == nullptr) return E_POINTER;
        *attributes = nullptr;
        return guarded([&] {
            // Only the first band's attribute table is offered, and none while that band is
            // pending.
            if (view_.bands.empty() || view_.bands.front().store->pending()) return S_FALSE;
            const band_ref& first = view_.bands.front();
            return make_attribute_table(first.store->band(first.number), first.store->catalog_path(), attributes);
        });
    }

    // editing
    HRESULT get_can_edit(VARIANT_BOOL* can_edit) override
    {
        return guarded([&] { return put_bool(editable(), can_edit); });
    }
    HRESULT write(stelmar::point* corner, stelmar::pixel_block* block) override
    {
        return guarded([&] {
            double x = 0, y = 0;
            if (!coords_of(corner, x, y)) return report_failure(E_INVALIDARG, u"the corner has no coordinates");
            // Refused unless each band is writable and direct; write_view also checks direct for
            // each plane it writes.
            if (!editable()) return report_failure(E_ACCESSDENIED, u"the raster cannot be edited");
            write_view(view_, int(std::floor(x)), int(std::floor(y)), cells_of_block(block));
            return S_OK;
        });
    }

    // lineage
    HRESULT clone(IUnknown** copy) override
    {
        // The copy gets its own view, so later puts on either raster do not reach the other.
        return guarded([&] { return make_raster(view_, IID_IUnknown, reinterpret_cast<void**>(copy)); });
    }
    HRESULT get_raster_dataset(stelmar::raster_dataset** dataset) override
    {
        if (dataset == nullptr) return E_POINTER;
        *dataset = nullptr;
        return guarded([&] {
            // What was written reaches the file before the dataset is used.
            for (const band_ref& band : view_.bands) band.store->flush();
            return hand_out(source_dataset(), dataset);
        });
    }

    // save-as
    HRESULT save_as(BSTR name, stelmar::workspace* target, BSTR format, stelmar::dataset** saved) override
    {
        if (saved == nullptr) return E_POINTER;
        *saved = nullptr;
        return guarded([&] { return save_view(view_, name, target, format, saved); });
    }

    // sources
    HRESULT get_source_role(BSTR path, LONG* role) override
    {
        if (role == nullptr) return E_POINTER;
        *role = stelmar::source_role::none;
        return guarded([&] {
            const auto text = utf8_of(path);
            if (!text) return report_failure(E_INVALIDARG, u"the path is not valid text");
            *role = source_role(view_, *text);
            return S_OK;
        });
    }

private:
    CComPtr<stelmar::raster_dataset> source_dataset() const
    {
        // The first band's dataset wins over the one the raster was made from.
        if (!view_.bands.empty() && view_.bands.front().dataset) return view_.bands.front().dataset;
        return view_.dataset;
    }

    bool editable() const
    {
        if (view_.bands.empty()) return false;
        for (std::size_t p = 0; p < view_.bands.size(); ++p)
            if (!view_.bands[p].store->writable() || !view_.direct(p)) return false;
        return true;
    }

    HRESULT put_size(int& field, LONG value)
    {
        // Zero is accepted: it leaves the grid incomplete, and store_if_ready then does nothing.
        if (value < 0) return report_failure(E_INVALIDARG, u"a raster size cannot be negative");
        return guarded([&] {
            field = value;
            store_if_ready();
            return S_OK;
        });
    }

    // A geodatabase raster is stored once its raster has a whole grid.
    void store_if_ready()
    {
        // Pending bands are stored only when an extent has been put and both sizes are positive,
        // whichever of these is put last.
        if (!view_.extent_put || view_.grid.columns <= 0 || view_.grid.rows <= 0) return;
        double transform[6];
        view_.grid.geotransform(transform);
        // Every pending band gets the same grid; bands already stored are left as they are.
        for (const band_ref& band : view_.bands)
            if (band.store->pending()) band.store->store_pending(view_.grid.columns, view_.grid.rows, transform);
    }

    raster_view view_;
};

} // namespace

HRESULT make_raster(raster_view view, REFIID riid, void** out)
{
    return raster_object::create_instance(riid, out, std::move(view));
}

} // namespace host
