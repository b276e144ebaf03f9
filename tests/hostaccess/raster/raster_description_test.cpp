// Raster, band and mosaic-rule descriptions over host doubles: key orders,
// what a missing or failing host answer leaves out, and the values' forms.
#include "raster/band_description.h"
#include "raster/host_raster_object.h"
#include "raster/mosaic_rule_description.h"
#include "raster/raster_description.h"

#include "description_doubles.h"
#include "named_list_reading.h"

#include "datasets/dataset_description.h"
#include "entry/nuvex_host_api.h"
#include "lists/variant_results.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tess {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::entries_of;
using testing::fake_colors;
using testing::fake_described_band;
using testing::fake_described_dataset;
using testing::fake_described_raster;
using testing::fake_ptr;
using testing::fake_statistics;
using testing::list_entries;
using testing::make;

// The description held for the test, read back as entries.
struct described {
    // Wraps the VARIANT a describe function returns in held, so each check can read the named list
    // back as ordered (key, text) pairs.
    explicit described(VARIANT value) { hold(held, value); }
    list_entries entries() const { return entries_of(held); }
    // Keys come back in list order, so comparing with a vector checks both which keys appear and
    // the order they appear in.
    std::vector<std::string> keys() const
    {
        std::vector<std::string> out;
        for (const auto& entry : entries()) out.push_back(entry.first);
        return out;
    }
    // The first entry named key wins; "<absent>" marks a key that is not listed, which lets a test
    // tell a left-out key from one listed as "null".
    std::string value(const std::string& key) const
    {
        for (const auto& [name, value] : entries())
            if (name == key) return value;
        return "<absent>";
    }
    // The value at `key` as the VARIANT itself.
    const VARIANT& raw(const std::string& key) const
    {
        // The named list unpacks into parallel names and values arrays, where index i of one
        // matches index i of the other.
        const named_list_arrays arrays = unpack_named_list(held);
        // The returned reference points into held's values array, so it is valid only while this
        // object lives.
        for (ULONG i = 0; i < array_length(arrays.names); ++i)
            if (testing::text_of(static_cast<BSTR*>(arrays.names->pvData)[i]) == key)
                return static_cast<VARIANT*>(arrays.values->pvData)[i];
        // A missing key yields one shared zero-initialised VARIANT, which is VT_EMPTY.
        static VARIANT none{};
        return none;
    }
    CComVariant held;
};

// A band double with statistics and a two-word colour map; the words 0x0000FF and 0xFF0000 are
// described as #ff0000 and #0000ff, so the low byte is red and the order is kept.
fake_ptr<fake_described_band> full_band()
{
    auto band = make<fake_described_band>();
    band->statistics = make<fake_statistics>();
    auto colors = make<fake_colors>();
    colors->set_words({0x0000FF, 0xFF0000});
    band->colors = colors;
    return band;
}

// The coords go in as xmin, ymin, xmax, ymax, the order the extent entries print them in.
fake_ptr<testing::fake_dataset> envelope_of(double xmin, double ymin, double xmax, double ymax)
{
    auto envelope = make<testing::fake_dataset>();
    envelope->coords[0] = xmin, envelope->coords[1] = ymin, envelope->coords[2] = xmax, envelope->coords[3] = ymax;
    envelope->answer_only<stelmar::envelope>();
    return envelope;
}

// The order the statistics keys must have whenever a band lists them.
const std::vector<std::string> statistics_keys = {"min", "max", "mean", "median", "stddev", "skip_x", "skip_y"};

// Expected keys for full_band, which sets no NoData, so nodata never appears; statistics sit after
// representation_type and the colour map comes last.
std::vector<std::string> band_keys(bool statistics, bool colormap)
{
    std::vector<std::string> keys = {"ncol", "nrow", "pixel_type", "name", "representation_type"};
    if (statistics) keys.insert(keys.end(), statistics_keys.begin(), statistics_keys.end());
    if (colormap) keys.push_back("colormap");
    return keys;
}

TEST(band_description, flags_leave_out_statistics_and_colour_map_independently)
{
    // Each case pairs a flag set with whether statistics and the colour map should still be
    // listed, covering every combination of the two flags.
    struct flag_case {
        band_flags flags;
        bool statistics, colormap;
    } cases[] = {{band_flags{}, true, true},
                 {skip_statistics, false, true},
                 {skip_colormap, true, false},
                 {band_flags::both(), false, false}};
    for (const flag_case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags.bits));
        auto band = full_band();
        described list(describe_band(band, c.flags));
        EXPECT_EQ(list.keys(), band_keys(c.statistics, c.colormap));
    }
    // Combining with & keeps only the shared bit, so both() & skip_colormap leaves skip_colormap's
    // value, 2.
    EXPECT_EQ((band_flags::both() & skip_colormap).bits, 2);
}

TEST(band_description, values_and_what_the_band_lacks)
{
    auto band = full_band();
    // Setting NoData puts a nodata entry between nrow and pixel_type.
    band->nodata = -1.5;
    described full(describe_band(band, band_flags{}));
    EXPECT_THAT(full.entries(),
                ElementsAre(std::pair{"ncol", "int 5"}, std::pair{"nrow", "int 4"}, std::pair{"nodata", "real -1.5"},
                            std::pair{"pixel_type", "int 9"}, std::pair{"name", "text Band_1"},
                            std::pair{"representation_type", "text ATHEMATIC"}, std::pair{"min", "real 1"},
                            std::pair{"max", "real 9"}, std::pair{"mean", "real 5"}, std::pair{"median", "real 4"},
                            std::pair{"stddev", "real 2"}, std::pair{"skip_x", "int 2"}, std::pair{"skip_y", "int 3"},
                            std::pair{"colormap", "texts [#ff0000,#0000ff]"}));

    // No statistics: straight from the representation to the colour map.
    auto plain = full_band();
    // Releasing the statistics pointer leaves the band with none at all.
    plain->statistics.Release();
    EXPECT_EQ(described(describe_band(plain, band_flags{})).keys(), band_keys(false, true));

    // Statistics that report themselves invalid list nothing.
    auto invalid = full_band();
    // Statistics that report themselves invalid drop every statistics key, the same as having no
    // statistics.
    static_cast<fake_statistics*>(invalid->statistics.p)->valid = false;
    EXPECT_EQ(described(describe_band(invalid, band_flags{})).keys(), band_keys(false, true));

    // A VT_NULL NoData is listed; a null name stays a null text; a code
    // outside the table gives its digits.
    auto odd = make<fake_described_band>();
    // Unlike a raster, a band keeps a VT_NULL NoData as a "null" entry.
    odd->nodata.vt = VT_NULL;
    odd->name.reset();
    odd->representation = 5;
    described odd_list(describe_band(odd, band_flags{}));
    EXPECT_EQ(odd_list.value("nodata"), "null");
    EXPECT_EQ(odd_list.value("name"), "text <null>");
    EXPECT_EQ(odd_list.value("representation_type"), "text 5");
    // Code 0 has a table name, while -1 falls outside the table and prints as its digits.
    EXPECT_EQ(band_representation_name(0), u"THEMATIC");
    EXPECT_EQ(band_representation_name(-1), u"-1");

    // Properties that are not a band: the four grid keys at most.
    auto own = make<fake_described_band>();
    // With only raster properties answered, name and representation_type drop out along with
    // statistics and colour map; nodata is absent because this double sets none.
    own->answer_only<stelmar::raster_props>();
    EXPECT_THAT(described(describe_band(own, band_flags{})).keys(), ElementsAre("ncol", "nrow", "pixel_type"));
    // A null band gives VT_NULL rather than an empty list.
    EXPECT_EQ(described(describe_band(nullptr, band_flags{})).held.vt, VT_NULL);
}

TEST(band_statistics_reading, failing_reads_give_plain_nan_and_zero_skip_factors)
{
    auto statistics = make<fake_statistics>();
    // E_FAIL and S_FALSE both count as a failed read, and each failed statistic comes back as NaN.
    statistics->answers[fake_statistics::median] = E_FAIL;
    statistics->answers[fake_statistics::mean] = S_FALSE;
    statistics->skip_y_answer = E_FAIL;
    band_statistics_values values;
    ASSERT_TRUE(read_band_statistics(statistics, values));
    // Comparing bits rather than using isnan pins the result to the one NaN encoding
    // 0x7FF8000000000000.
    EXPECT_EQ(std::bit_cast<uint64_t>(values.median), 0x7FF8000000000000u);
    EXPECT_EQ(std::bit_cast<uint64_t>(values.mean), 0x7FF8000000000000u);
    EXPECT_EQ(values.maximum, 9);
    EXPECT_EQ(values.minimum, 1);
    EXPECT_EQ(values.standard_deviation, 2);
    // skip_x itself reads fine here, yet a failed skip_y read leaves both skip factors at 0.
    EXPECT_EQ(values.skip_x, 0);
    EXPECT_EQ(values.skip_y, 0);

    // y is read only after x succeeded.
    auto no_x = make<fake_statistics>();
    no_x->skip_x_answer = E_FAIL;
    ASSERT_TRUE(read_band_statistics(no_x, values));
    EXPECT_EQ(no_x->skip_y_reads, 0);
    EXPECT_EQ(values.skip_x, 0);

    auto invalid = make<fake_statistics>();
    invalid->valid = false;
    band_statistics_values untouched;
    untouched.maximum = 42;
    // Invalid statistics return false and leave the output untouched, as the kept 42 shows.
    EXPECT_FALSE(read_band_statistics(invalid, untouched));
    EXPECT_EQ(untouched.maximum, 42);
    EXPECT_FALSE(read_band_statistics(nullptr, untouched));
}

TEST(colormap_text, words_become_red_first_hex_texts)
{
    auto colors = make<fake_colors>();
    // Red is the low byte, then green, then blue: 0x00CCBBAA reads as #aabbcc, and the high byte
    // is ignored, so 0xFF000000 gives #000000.
    colors->set_words({LONG(0x00CCBBAA), LONG(0xFF000000), 0x00FF0000});
    described texts(colormap_to_hex(colors));
    EXPECT_EQ(testing::value_text(texts.held), "texts [#aabbcc,#000000,#0000ff]");

    // An empty colour map still yields an empty text list, not VT_NULL.
    colors->set_words({});
    EXPECT_EQ(testing::value_text(described(colormap_to_hex(colors)).held), "texts []");

    // A failed read, a scalar in place of an array, and a null pointer all give VT_NULL.
    colors->answer = E_FAIL;
    EXPECT_EQ(described(colormap_to_hex(colors)).held.vt, VT_NULL);
    auto scalar = make<fake_colors>();
    scalar->colors = 7; // no array
    EXPECT_EQ(described(colormap_to_hex(scalar)).held.vt, VT_NULL);
    EXPECT_EQ(described(colormap_to_hex(nullptr)).held.vt, VT_NULL);

    auto reals = make<fake_colors>();
    // An array of doubles is not turned into VT_NULL; colormap_to_hex throws CAtlException with
    // E_INVALIDARG.
    reals->colors.vt = VT_ARRAY | VT_R8;
    reals->colors.parray = SafeArrayCreateVector(VT_R8, 0, 2);
    try {
        // VariantClear runs only if nothing was thrown, so a wrongly accepted result is still
        // freed before the failure is reported.
        VARIANT never = colormap_to_hex(reals);
        VariantClear(&never);
        ADD_FAILURE() << "colours of doubles were taken";
    } catch (const CAtlException& e) {
        EXPECT_EQ(HRESULT(e), E_INVALIDARG);
    }
}

TEST(raster_description, keys_follow_what_the_raster_offers)
{
    auto bare = make<fake_described_raster>();
    // A bare raster double lists only these six keys; show_resample_type appears even without any
    // cell size.
    EXPECT_THAT(described(describe_raster(bare, nullptr)).keys(),
                ElementsAre("nrow", "ncol", "pixel_type", "resample_type", "show_resample_type", "bands"));

    auto full = make<fake_described_raster>();
    // NoData 0 is a real value and is listed; only a VT_NULL NoData is left out, as checked
    // further down.
    full->nodata = 0;
    full->extent = envelope_of(1, 2, 3, 4);
    full->cell_size = std::array<double, 2>{0.5, 0.5};
    auto colors = make<fake_colors>();
    colors->set_words({0xFF});
    full->colors = colors;
    full->bands = {full_band()};
    // The band's cell size matches the raster's 0.5 by 0.5, which is why show_resample_type reads
    // bool 0 below.
    full->bands[0]->cell_size = std::array<double, 2>{0.5, 0.5};
    auto function = make<testing::fake_raster_function>();
    // Method 4 is ByAttribute, so the mosaic entry carries OrderField and OrderValue.
    function->method = 4;
    described list(describe_raster(full, function));
    EXPECT_THAT(list.keys(), ElementsAre("nrow", "ncol", "nodata", "extent", "pixel_type", "resample_type", "cellsize",
                                         "show_resample_type", "colormap", "raster_function", "mosaic", "bands"));
    EXPECT_EQ(list.value("extent"), "{xmin=real 1,ymin=real 2,xmax=real 3,ymax=real 4}");
    EXPECT_EQ(list.value("show_resample_type"), "bool 0");
    // This function double has neither name nor description, so both texts print as <null>.
    EXPECT_EQ(list.value("raster_function"), "texts [<null>,<null>]");
    EXPECT_EQ(list.value("mosaic"),
              "{method=text ByAttribute,operator=text First,OrderField=text ,OrderValue=empty,Ascending=bool 0}");
    // Bands of a raster never carry statistics or a colour map.
    EXPECT_EQ(list.value("bands"), "{Band_1={ncol=int 5,nrow=int 4,pixel_type=int 9,name=text Band_1,"
                                   "representation_type=text ATHEMATIC}}");

    // A VT_NULL NoData is left out; a function without a rule gives its texts.
    full->nodata.Clear();
    // Clearing first and then setting vt leaves nodata as VT_NULL with no old value behind it.
    full->nodata.vt = VT_NULL;
    auto stretch = make<testing::fake_plain_function>();
    described plain(describe_raster(full, stretch));
    EXPECT_EQ(plain.value("nodata"), "<absent>");
    // A function without a mosaic rule gives its own name and description and adds no mosaic key.
    EXPECT_EQ(plain.value("raster_function"), "texts [Stretch,A stretch]");
    EXPECT_EQ(plain.value("mosaic"), "<absent>");

    // A null raster, and a double answering only as a raster without raster properties, both give
    // VT_NULL.
    EXPECT_EQ(described(describe_raster(nullptr, nullptr)).held.vt, VT_NULL);
    auto no_props = make<fake_described_raster>();
    no_props->answer_only<stelmar::raster>();
    EXPECT_EQ(described(describe_raster(no_props, nullptr)).held.vt, VT_NULL);
}

TEST(raster_description, resampling_shows_unless_the_first_band_has_the_same_cells)
{
    // NaN compares unequal to itself, so a NaN band cell size counts as different from the
    // raster's.
    const double nan = std::nan("");
    struct cell_case {
        const char* what;
        std::optional<std::array<double, 2>> band_cells;
        bool band_given;
        const char* shows;
    } cases[] = {{"same", std::array<double, 2>{2, 3}, true, "bool 0"},
                 {"x differs", std::array<double, 2>{2.5, 3}, true, "bool -1"},
                 {"y differs", std::array<double, 2>{2, 3.5}, true, "bool -1"},
                 {"NaN", std::array<double, 2>{nan, 3}, true, "bool -1"},
                 {"no band cell size", std::nullopt, true, "bool -1"},
                 {"no band 0", std::nullopt, false, "bool -1"}};
    // Each case sets band 0's cell size, or leaves it out, against the raster's 2 by 3;
    // show_resample_type is bool 0 only on an exact match of both values and bool -1 otherwise.
    for (const cell_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto raster = make<fake_described_raster>();
        raster->cell_size = std::array<double, 2>{2, 3};
        // An empty fake_ptr puts a null band 0 into the list.
        raster->bands = {c.band_given ? make<fake_described_band>() : fake_ptr<fake_described_band>()};
        if (c.band_given) raster->bands[0]->cell_size = c.band_cells;
        described list(describe_raster(raster, nullptr));
        EXPECT_EQ(list.value("show_resample_type"), c.shows);
        // The raster's cell size stays an array of doubles, VT_ARRAY | VT_R8, which prints as vt
        // 8197.
        EXPECT_EQ(list.value("cellsize"), "vt 8197");
    }
    // Without a cell size of its own, the raster shows it.
    auto raster = make<fake_described_raster>();
    // Answering only as a raster and as raster properties removes the cell size, the bands and the
    // colour map.
    raster->answer_only<stelmar::raster, stelmar::raster_props>();
    described list(describe_raster(raster, nullptr));
    EXPECT_EQ(list.value("cellsize"), "<absent>");
    EXPECT_EQ(list.value("show_resample_type"), "bool -1");
    EXPECT_EQ(list.value("bands"), "<absent>");
    EXPECT_EQ(list.value("colormap"), "<absent>");
}

TEST(raster_description, bands_the_host_does_not_give_and_colours_it_cannot_read)
{
    auto raster = make<fake_described_raster>();
    auto unnamed = make<fake_described_band>();
    unnamed->name.reset();
    // The first band slot is null and the second band has a null name.
    raster->bands = {fake_ptr<fake_described_band>(), unnamed};
    auto colors = make<fake_colors>();
    // A scalar colour value cannot be read as a map, so the raster description leaves colormap
    // out.
    colors->colors = 3;
    raster->colors = colors;
    described list(describe_raster(raster, nullptr));
    EXPECT_EQ(list.value("colormap"), "<absent>");
    const VARIANT& bands = list.raw("bands");
    const list_entries band_entries = entries_of(bands);
    ASSERT_EQ(band_entries.size(), 2u);
    // A null band is not dropped: it becomes an entry with an empty key and a null value.
    EXPECT_EQ(band_entries[0], (std::pair<std::string, std::string>{"", "null"}));
    // A band with a null name is keyed "<null>" and is still fully described.
    EXPECT_EQ(band_entries[1].first, "<null>");
    EXPECT_THAT(band_entries[1].second, ::testing::StartsWith("{ncol="));

    auto empty = make<fake_described_raster>();
    // A negative band count yields an empty bands list, not VT_NULL.
    empty->band_count = -1;
    EXPECT_EQ(described(describe_raster(empty, nullptr)).value("bands"), "{}");
}

TEST(raster_dataset_description, keys_in_order_and_what_each_answer_leaves_out)
{
    auto dataset = make<fake_described_dataset>();
    dataset->sensor = u"Landsat";
    dataset->dataset_extent = envelope_of(0, 0, 10, 20);
    dataset->bands = {full_band()};
    dataset->levels = 2;
    dataset->function = make<testing::fake_plain_function>();
    auto rule = make<testing::fake_raster_function>();
    rule->method = 5;
    rule->lock_ids = u"1;3";
    dataset->rule = rule;
    described list(describe_raster_dataset(dataset));
    // The dataset's keys, in the order they must appear when every answer is given.
    EXPECT_THAT(list.keys(), ElementsAre("format", "sensor_type", "compression_type", "extent", "bands", "pyramid",
                                         "block_size", "raster_function", "mosaic"));
    EXPECT_EQ(list.value("format"), "text TIFF");
    // Level 2 is the levels value set above.
    EXPECT_EQ(list.value("pyramid"),
              "{minimum_size_x=real 3,minimum_size_y=real 2,level=int 2,resample_type=int 0}");
    // Method 5 is LockRaster, so the rule lists LockRasterID with the lock_ids text instead of the
    // order keys.
    EXPECT_EQ(list.value("mosaic"), "{method=text LockRaster,operator=text First,LockRasterID=text 1;3,"
                                    "Ascending=bool 0}");
    // Bands of a dataset carry their statistics and colour map.
    EXPECT_THAT(list.value("bands"), ::testing::HasSubstr("median=real 4"));
    EXPECT_THAT(list.value("bands"), ::testing::HasSubstr("colormap=texts [#ff0000,#0000ff]"));

    // Null texts, an extent read of S_FALSE, no pyramids, no band collection.
    auto sparse = make<fake_described_dataset>();
    // Null format and compression texts are still listed, as "text <null>".
    sparse->format.reset();
    sparse->compression.reset();
    sparse->dataset_extent = envelope_of(0, 0, 1, 1);
    // An extent read answering S_FALSE leaves extent out even though an envelope is set.
    sparse->extent_answer = S_FALSE;
    // With only these four interfaces answered, the expected list has no sensor_type, extent,
    // pyramid, block_size, raster_function or mosaic entry, yet bands still holds Band_1 with the
    // three grid keys.
    sparse->answer_only<stelmar::raster_dataset, stelmar::geodataset, stelmar::raster_props,
                        stelmar::raster_pyramids>();
    described sparse_list(describe_raster_dataset(sparse));
    EXPECT_THAT(sparse_list.entries(),
                ElementsAre(std::pair{"format", "text <null>"}, std::pair{"compression_type", "text <null>"},
                            std::pair{"bands", "{Band_1={ncol=int 5,nrow=int 4,pixel_type=int 9}}"}));

    // An extent read of S_OK without an envelope is listed as null.
    auto no_envelope = make<fake_described_dataset>();
    no_envelope->answer_only<stelmar::raster_dataset, stelmar::geodataset>();
    EXPECT_EQ(described(describe_raster_dataset(no_envelope)).value("extent"), "null");
    // The single band here is described as null, so its entry is Band_1=null rather than a list of
    // grid keys.
    EXPECT_EQ(described(describe_raster_dataset(no_envelope)).value("bands"), "{Band_1=null}");
    EXPECT_EQ(described(describe_raster_dataset(nullptr)).held.vt, VT_NULL);
}

TEST(mosaic_rule_description, keys_by_method_and_names_of_codes)
{
    struct rule_case {
        LONG method, op;
        const char* want;
    } cases[] = {
        {4, 5, "{method=text ByAttribute,operator=text Mean,OrderField=text Year,OrderValue=int 2000,"
               "Ascending=bool -1}"},
        {5, 64, "{method=text LockRaster,operator=text Custom,LockRasterID=text 2;7,Ascending=bool -1}"},
        {7, 8, "{method=text Seamline,operator=text First,Ascending=bool -1}"},
        {9, 2, "{method=text 9,operator=text Last,Ascending=bool -1}"},
        {-1, 0, "{method=text -1,operator=text First,Ascending=bool -1}"},
    };
    // Every case sets all rule fields; the method decides the extra keys: ByAttribute adds
    // OrderField and OrderValue, LockRaster adds LockRasterID, the rest add none. A method without
    // a name prints its digits, and operator codes 8 and 0 both give First.
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.method);
        auto rule = make<testing::fake_raster_function>();
        rule->method = c.method;
        rule->op = c.op;
        rule->order_field = u"Year";
        rule->order_value = 2000;
        rule->lock_ids = u"2;7";
        // VARIANT_TRUE is -1, which is why Ascending prints as bool -1.
        rule->ascending = VARIANT_TRUE;
        EXPECT_EQ(testing::value_text(described(describe_mosaic_rule(rule)).held), c.want);
    }
    EXPECT_EQ(described(describe_mosaic_rule(nullptr)).held.vt, VT_NULL);
}

// What the descriptions throw reaches R as VT_NULL with its reason.
TEST(raster_description, a_malformed_colour_map_makes_rasterinfo_null_with_the_reason)
{
    auto host = make<fake_described_raster>();
    auto reals = make<fake_colors>();
    reals->colors.vt = VT_ARRAY | VT_R8;
    reals->colors.parray = SafeArrayCreateVector(VT_R8, 0, 1);
    host->colors = reals;
    // The holder owns a new host_raster_object, and its raster field is pointed at the host
    // double.
    testing::raster_holder raster(new host_raster_object);
    raster->raster = host;
    // rasterinfo catches what colormap_to_hex throws, returns VT_NULL and records the reason.
    VARIANT info = raster->rasterinfo();
    EXPECT_EQ(info.vt, VT_NULL);
    VariantClear(&info);
    // 0x80070057 is E_INVALIDARG, the code colormap_to_hex throws for an array of doubles.
    EXPECT_EQ(nuvex_host_api_object()->last_error(), u"error 0x80070057");

    // With a word list in place of the doubles, rasterinfo succeeds on the same object; 0x00FF00
    // has green in the middle byte, so it reads #00ff00.
    reals->set_words({0x00FF00});
    info = raster->rasterinfo();
    described list(info);
    EXPECT_EQ(list.value("colormap"), "texts [#00ff00]");
}

} // namespace
} // namespace tess
