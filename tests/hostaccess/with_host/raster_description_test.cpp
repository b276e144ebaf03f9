// The raster descriptions over the stand-in host: dataset properties of raster
// files and geodatabase rasters, and the rasterinfo of views over them.
#include "raster_support.h"

#include "named_list_reading.h"

#include "datasets/open_host_dataset.h"
#include "lists/variant_results.h"

#include "stelmar/raster_dataset.h"
#include "winc/atl.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace tess {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Keeps the given variant in list through hold and answers lookups on it as text, the form
// testing::entries_of gives each entry, such as "real 1000" or a braced nested list, so
// expectations compare plain strings.
struct held_list {
    explicit held_list(VARIANT value) { hold(list, value); }
    // Keys come out in the list's own order, so ElementsAre checks both which entries exist and
    // their order.
    std::vector<std::string> keys() const
    {
        std::vector<std::string> out;
        for (const auto& entry : testing::entries_of(list)) out.push_back(entry.first);
        return out;
    }
    std::string value(const std::string& key) const
    {
        // The first entry with a matching name wins; "<absent>" stands for a missing key, so a
        // test asserts absence with EXPECT_EQ like any other value.
        for (const auto& [name, value] : testing::entries_of(list))
            if (name == key) return value;
        return "<absent>";
    }
    // An integer or real vector entry as text.
    std::string numbers(const std::string& key) const
    {
        // Works on the raw name and value arrays rather than entries_of, because a vector entry
        // must become comma-joined numbers: a 32-bit integer array prints through to_string, any
        // other array is read as doubles through real_text.
        const named_list_arrays arrays = unpack_named_list(list);
        for (ULONG i = 0; i < array_length(arrays.names); ++i) {
            if (testing::text_of(static_cast<BSTR*>(arrays.names->pvData)[i]) != key) continue;
            const VARIANT& value = static_cast<VARIANT*>(arrays.values->pvData)[i];
            std::string text;
            for (ULONG k = 0; k < array_length(value.parray); ++k) {
                const void* cells = value.parray->pvData;
                // A comma goes before every element but the first, so a two-element cell size of
                // 10 and 5 reads "10,5".
                text += k ? "," : "";
                text += value.vt == (VT_ARRAY | VT_I4) ? std::to_string(static_cast<const int32_t*>(cells)[k])
                                                       : testing::real_text(static_cast<const double*>(cells)[k]);
            }
            return text;
        }
        return "<absent>";
    }
    CComVariant list;
};

// The dataset is open only for this call: opened_dataset destroys it on return while the returned
// held_list keeps the property list. A failed open is recorded as a test failure and gives a
// held_list over null_variant().
held_list props_of(const std::filesystem::path& path)
{
    opened_dataset dataset(wide(path));
    EXPECT_TRUE(dataset);
    return held_list(dataset ? dataset->props() : null_variant());
}

// Describes an opened view through its rasterinfo, not the file's dataset properties.
held_list info_of(raster_object& raster) { return held_list(raster.rasterinfo()); }

TEST_F(raster_folder, a_float_geotiff_after_statistics_and_pyramids)
{
    {
        // The host object and both interfaces are released when this block ends, before props_of
        // opens the file again.
        CComPtr<IUnknown> host = open_host_dataset(wide(at("float.tif")));
        CComQIPtr<stelmar::raster_statistics> statistics(host);
        CComQIPtr<stelmar::raster_pyramids> pyramids(host);
        ASSERT_TRUE(statistics && pyramids);
        ASSERT_EQ(statistics->compute_statistics(1), S_OK);
        ASSERT_EQ(pyramids->build_pyramids(1, 0), S_OK);
    }
    const held_list props = props_of(at("float.tif"));
    // The pyramid key appears here only after build_pyramids above.
    EXPECT_THAT(props.keys(), ElementsAre("format", "compression_type", "extent", "bands", "pyramid", "block_size"));
    EXPECT_EQ(props.value("format"), "text TIFF");
    EXPECT_EQ(props.value("compression_type"), "text LZW");
    EXPECT_EQ(props.value("extent"), "{xmin=real 1000,ymin=real 1700,xmax=real 1400,ymax=real 2000}");
    EXPECT_THAT(props.value("bands"),
                HasSubstr("{Band_1={ncol=int 40,nrow=int 30,nodata=vt 4,pixel_type=int 9,name=text Band_1,"
                          "representation_type=text ATHEMATIC,min=real 0,max=real 299.75,mean=real 149.875,"
                          "median=real 149.875,stddev="));
    // The stddev value itself is never matched: the first HasSubstr stops at "stddev=" and this
    // one starts after it.
    EXPECT_THAT(props.value("bands"), HasSubstr("skip_x=int 1,skip_y=int 1}}"));
    // The 40 by 30 band halves to 20 by 15 at pyramid level 1.
    EXPECT_EQ(props.value("pyramid"),
              "{minimum_size_x=real 20,minimum_size_y=real 15,level=int 1,resample_type=int 0}");
    EXPECT_EQ(props.numbers("block_size"), "16,16");
}

TEST_F(raster_folder, a_multi_band_imagine_image_with_colour_table_and_classes)
{
    const held_list props = props_of(at("bands.img"));
    EXPECT_EQ(props.value("format"), "text IMAGINE Image");
    EXPECT_EQ(props.value("sensor_type"), "<absent>");
    // Starts empty and takes a copy of the props' "bands" entry below, so keys and value then work
    // on the nested band list.
    held_list bands(null_variant());
    {
        const named_list_arrays arrays = unpack_named_list(props.list);
        for (ULONG i = 0; i < array_length(arrays.names); ++i)
            if (testing::text_of(static_cast<BSTR*>(arrays.names->pvData)[i]) == "bands")
                VariantCopy(&bands.list, &static_cast<VARIANT*>(arrays.values->pvData)[i]);
    }
    // IMAGINE names its bands.
    EXPECT_THAT(bands.keys(), ElementsAre("Layer_1", "Layer_2", "Layer_3"));
    EXPECT_THAT(bands.value("Layer_1"), HasSubstr("representation_type=text THEMATIC,"
                                                 "colormap=texts [#ff0000,#00ff00,#0000ff]}"));
    EXPECT_THAT(bands.value("Layer_2"), HasSubstr("representation_type=text ATHEMATIC}"));

    // A view over two of its bands: the raster's colour map, bands without it.
    raster_ptr raster = open_raster_at(at("bands.img"), {1, 2});
    ASSERT_TRUE(raster);
    const held_list info = info_of(*raster);
    EXPECT_THAT(info.keys(), ElementsAre("nrow", "ncol", "extent", "pixel_type", "resample_type", "cellsize",
                                         "show_resample_type", "colormap", "bands"));
    EXPECT_EQ(info.value("colormap"), "texts [#ff0000,#00ff00,#0000ff]");
    // The view's band entries carry no colormap, unlike Layer_1 in the file's props above.
    EXPECT_EQ(info.value("bands"), "{Layer_1={ncol=int 4,nrow=int 3,pixel_type=int 3,name=text Layer_1,"
                                   "representation_type=text THEMATIC},Layer_2={ncol=int 4,nrow=int 3,pixel_type=int 3,"
                                   "name=text Layer_2,representation_type=text ATHEMATIC}}");
}

TEST_F(raster_folder, a_geodatabase_raster_and_one_without_reference_or_nodata)
{
    const held_list gdb = props_of(at("store.gdb/elevation"));
    // No pyramid key: none was built for this raster.
    EXPECT_THAT(gdb.keys(), ElementsAre("format", "compression_type", "extent", "bands", "block_size"));
    EXPECT_EQ(gdb.value("format"), "text GDB");
    EXPECT_EQ(gdb.value("compression_type"), "text None");

    const held_list plain = props_of(at("plain.tif"));
    EXPECT_EQ(plain.value("sensor_type"), "text Landsat-8");
    // This band entry has no nodata key, and the view below has none either.
    EXPECT_EQ(plain.value("bands"), "{Band_1={ncol=int 3,nrow=int 2,pixel_type=int 3,name=text Band_1,"
                                    "representation_type=text ATHEMATIC}}");
    raster_ptr raster = open_raster_at(at("plain.tif"), {1});
    ASSERT_TRUE(raster);
    const held_list info = info_of(*raster);
    EXPECT_EQ(info.value("nodata"), "<absent>");
    // 3 columns over 30 units and 2 rows over 20 units give xmax 1000 + 30 = 1030 and ymin 2000 -
    // 20 = 1980.
    EXPECT_EQ(info.value("extent"), "{xmin=real 1000,ymin=real 1980,xmax=real 1030,ymax=real 2000}");
}

TEST_F(raster_folder, a_resampled_view_shows_its_resampling)
{
    raster_ptr raster = open_raster_at(at("multi.tif"), {1});
    ASSERT_TRUE(raster);
    const held_list own = info_of(*raster);
    EXPECT_EQ(own.numbers("cellsize"), "10,10");
    EXPECT_EQ(own.value("show_resample_type"), "bool 0");
    EXPECT_EQ(own.value("nodata"), "vt 2"); // Int16 cells

    // Updates act on the view, and rasterinfo is read again afterwards to show their effect.
    ASSERT_TRUE(raster->update("nrow", CComVariant(10)));
    ASSERT_TRUE(raster->update("resampling_type", CComVariant(1)));
    const held_list resampled = info_of(*raster);
    EXPECT_EQ(resampled.value("nrow"), "int 10");
    // With the extent kept, asking for 10 rows halves the y cell size from 10 to 5, so the raster
    // had 5 rows before.
    EXPECT_EQ(resampled.numbers("cellsize"), "10,5");
    EXPECT_EQ(resampled.value("resample_type"), "int 1");
    // bool -1 is the VARIANT_TRUE the view reports once a resampling type is set; it was bool 0
    // before.
    EXPECT_EQ(resampled.value("show_resample_type"), "bool -1");
}

// Statistics as R computes them from the same cells: the median of an even
// count is the mean of its two middle cells, signed bytes count as signed,
// and a band without a valid cell does not keep the bands after it from
// theirs.
class statistics_folder : public raster_folder {
protected:
    static void SetUpTestSuite()
    {
        // The folder name carries the process id, and any leftover folder of that name is removed
        // before the fixtures tool rebuilds it.
        folder_ = std::filesystem::temp_directory_path() / ("host-statistics-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        const std::string command = std::string(TESS_FIXTURES_TOOL) + " statistics-set '" + folder_.string() + "'";
        // A nonzero exit from the tool fails setup and shows the command that was run.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    static std::string band_statistics(const std::string& file)
    {
        CComPtr<IUnknown> host = open_host_dataset(wide(at(file)));
        CComQIPtr<stelmar::raster_statistics> statistics(host);
        // "cannot compute" covers both a missing statistics interface and a failing call, so the
        // expectation text shows the test never reached the properties.
        if (!statistics || statistics->compute_statistics(1) != S_OK) return "cannot compute";
        // Both pointers are released before props_of opens the same file again.
        host.Release();
        statistics.Release();
        return props_of(at(file)).value("bands");
    }
};

TEST_F(statistics_folder, medians_counts_and_types_are_r_s)
{
    const std::string stats = band_statistics("stats.tif");
    // Band 1 is all NoData: no statistics of its own.
    EXPECT_THAT(stats, HasSubstr("Band_1={ncol=int 10,nrow=int 10,nodata=vt 2,pixel_type=int 6,name=text Band_1,"
                                 "representation_type=text ATHEMATIC}"));
    // 100 cells valued 0 to 99 have middle cells 49 and 50, so the median is their mean, 49.5.
    EXPECT_THAT(stats, HasSubstr("min=real 0,max=real 99,mean=real 49.5,median=real 49.5,"));
    EXPECT_THAT(stats, HasSubstr("min=real 0,max=real 98,mean=real 49,median=real 49,"));

    // A minimum of -100 shows the byte cells read as signed.
    EXPECT_THAT(band_statistics("signed.tif"), HasSubstr("min=real -100,max=real 10,mean=real -45,median=real -45,"));
}

TEST_F(statistics_folder, a_nodata_value_the_cells_cannot_hold_is_described_as_stored)
{
    // -1 on bytes: as a byte it would be 255, or 0 clamped, both valid cells.
    EXPECT_THAT(props_of(at("byte_nodata.tif")).value("bands"), HasSubstr("nodata=real -1,"));
}

} // namespace
} // namespace tess
