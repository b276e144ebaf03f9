// The bridge Plexcore's other classes use between GDAL's spatial references
// and the host's: built into this test from the same sources as Plexcore.
#include "spatial_reference/reference_grid.h"
#include "spatial_reference/spatial_reference_object.h"

#include "com_object.h"

#include "winc/atl.h"

#include <gtest/gtest.h>

#include <ogr_spatialref.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

// A reference from somewhere else: it answers the interface but is not one
// of Plexcore's own.
class foreign_reference final : public host::com_object<foreign_reference, stelmar::spatial_reference> {
public:
    // Answers code 4326 and a zero-length text; the last test requires ogr_spatial_reference to
    // give null for such an object.
    HRESULT get_factory_code(LONG* code) override { return *code = 4326, S_OK; }
    HRESULT get_text_length(LONG* length) override { return *length = 0, S_OK; }
    HRESULT export_text(BSTR, LONG) override { return S_OK; }
};

// True when the reference also answers unknown_coordinate_system, the interface that marks the
// unknown system.
bool is_unknown(stelmar::spatial_reference* reference)
{
    CComQIPtr<stelmar::unknown_coordinate_system> marker(reference);
    return marker != nullptr;
}

LONG code_of(stelmar::spatial_reference* reference)
{
    // Starts at -1, so a code that was never written shows as a mismatch.
    LONG code = -1;
    EXPECT_EQ(reference->get_factory_code(&code), S_OK);
    return code;
}

TEST(make_spatial_reference, no_or_an_empty_gdal_reference_gives_the_unknown_coordinate_system)
{
    // A default-constructed OGRSpatialReference is empty. Both it and null must give a non-null
    // unknown reference with code 0 and no GDAL object inside.
    const OGRSpatialReference empty;
    for (const OGRSpatialReference* srs : {static_cast<const OGRSpatialReference*>(nullptr), &empty}) {
        CComPtr<stelmar::spatial_reference> reference;
        ASSERT_EQ(host::make_spatial_reference(srs, &reference), S_OK);
        ASSERT_NE(reference, nullptr);
        EXPECT_TRUE(is_unknown(reference));
        EXPECT_EQ(code_of(reference), 0);
        EXPECT_EQ(host::ogr_spatial_reference(reference), nullptr);
    }
    // Only a null output pointer is an error.
    EXPECT_EQ(host::make_spatial_reference(nullptr, nullptr), E_POINTER);
}

TEST(make_spatial_reference, keeps_its_own_copy_in_traditional_axis_order)
{
    OGRSpatialReference source;
    ASSERT_EQ(source.importFromEPSG(4326), OGRERR_NONE);
    // The source starts in the authority-compliant axis order, so the traditional order of the
    // copy comes from make_spatial_reference.
    ASSERT_EQ(source.GetAxisMappingStrategy(), OAMS_AUTHORITY_COMPLIANT) << "GDAL's own default";

    CComPtr<stelmar::spatial_reference> reference;
    ASSERT_EQ(host::make_spatial_reference(&source, &reference), S_OK);
    EXPECT_FALSE(is_unknown(reference));
    EXPECT_EQ(code_of(reference), 4326);

    const OGRSpatialReference* inside = host::ogr_spatial_reference(reference);
    ASSERT_NE(inside, nullptr);
    // The inner object must be a separate object, not the caller's pointer.
    EXPECT_NE(inside, &source);
    EXPECT_EQ(inside->GetAxisMappingStrategy(), OAMS_TRADITIONAL_GIS_ORDER);
    // IsSame is told to ignore the data-axis mapping, because the copy and the source differ in
    // it.
    const char* const same_system[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
    EXPECT_TRUE(inside->IsSame(&source, same_system));

    // Re-importing the source as a projected system must leave the copy geographic, so the copy
    // shares no state with the source.
    ASSERT_EQ(source.importFromEPSG(32611), OGRERR_NONE);
    EXPECT_TRUE(inside->IsGeographic()) << "a later change of the source leaves the copy alone";
}

TEST(make_spatial_reference, a_reference_without_authority_gets_the_code_it_is_identified_as)
{
    OGRSpatialReference source;
    // A PROJ string carries no authority code, as the next line checks, so 32611 must come from
    // identifying the system.
    ASSERT_EQ(source.SetFromUserInput("+proj=utm +zone=11 +datum=WGS84 +units=m +no_defs"), OGRERR_NONE);
    ASSERT_EQ(source.GetAuthorityCode(nullptr), nullptr);
    CComPtr<stelmar::spatial_reference> reference;
    ASSERT_EQ(host::make_spatial_reference(&source, &reference), S_OK);
    EXPECT_EQ(code_of(reference), 32611);
}

std::u16string text_of(stelmar::spatial_reference* reference)
{
    LONG length = 0;
    EXPECT_EQ(reference->get_text_length(&length), S_OK);
    // The buffer holds exactly the reported number of characters, and that same length is passed
    // to export_text.
    std::u16string text(static_cast<size_t>(length), u' ');
    EXPECT_EQ(reference->export_text(text.data(), length), S_OK);
    return text;
}

// Codes and texts derived through PROJ's database are kept per definition:
// asked again in any order, each definition keeps its own answers.
TEST(make_spatial_reference, kept_answers_belong_to_their_own_definition)
{
    struct definition {
        const char* proj;
        LONG code;
    };
    // Two UTM zones that have codes, and two local transverse Mercators that differ only in lon_0
    // (17.3 against 17.4). The last two have no code, so only their texts tell them apart.
    const definition definitions[] = {
        {"+proj=utm +zone=11 +datum=WGS84 +units=m +no_defs", 32611},
        {"+proj=utm +zone=12 +datum=WGS84 +units=m +no_defs", 32612},
        {"+proj=tmerc +lat_0=1.5 +lon_0=17.3 +k=0.9996 +x_0=500000 +ellps=GRS80 +units=m +no_defs", 0},
        {"+proj=tmerc +lat_0=1.5 +lon_0=17.4 +k=0.9996 +x_0=500000 +ellps=GRS80 +units=m +no_defs", 0},
    };
    std::vector<std::u16string> first_texts;
    // Round 0 records each text and checks it differs from every earlier one. Round 1 rebuilds
    // each definition from scratch and requires the same code and text as the first time, so no
    // kept answer moves between definitions.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(definitions); ++i) {
            OGRSpatialReference source;
            ASSERT_EQ(source.SetFromUserInput(definitions[i].proj), OGRERR_NONE);
            CComPtr<stelmar::spatial_reference> reference;
            ASSERT_EQ(host::make_spatial_reference(&source, &reference), S_OK);
            EXPECT_EQ(code_of(reference), definitions[i].code) << definitions[i].proj;
            const std::u16string text = text_of(reference);
            if (round == 0) {
                for (const std::u16string& other : first_texts) EXPECT_NE(text, other) << definitions[i].proj;
                first_texts.push_back(text);
            } else {
                EXPECT_EQ(text, first_texts[i]) << definitions[i].proj;
            }
        }
    }
}

TEST(ogr_spatial_reference, answers_null_for_references_plexcore_did_not_make)
{
    CComPtr<stelmar::spatial_reference> foreign;
    ASSERT_EQ(foreign_reference::create_instance(winc::iid_of<stelmar::spatial_reference>(),
                                                 reinterpret_cast<void**>(&foreign)),
              S_OK);
    // A null reference also gives null.
    EXPECT_EQ(host::ogr_spatial_reference(foreign), nullptr);
    EXPECT_EQ(host::ogr_spatial_reference(nullptr), nullptr);
}

TEST(reference_grid, defaults_follow_the_units_and_the_precision_flag)
{
    using units = plexcore::reference_grid::units;
    // One degree in radians, the size of the angular unit for the degree grid.
    const double degree = std::numbers::pi / 180;
    // Three grids: metres (unit 1 m), feet (unit 0.3048 m) and degrees.
    plexcore::reference_grid metres(units::linear, 1.0), feet(units::linear, 0.3048), degrees(units::angular, degree);
    for (plexcore::reference_grid* grid : {&metres, &feet, &degrees}) {
        grid->set_high_precision(true);
        // The domain is set first, because the low-precision resolution below is computed from the
        // domain's extent.
        grid->set_default_domain();
        grid->set_default_xy_resolution();
        grid->set_default_xy_tolerance();
        // In high precision, the tolerance is ten resolutions and y shares x's resolution.
        EXPECT_DOUBLE_EQ(grid->x().tolerance, 10 * grid->x().resolution);
        EXPECT_EQ(grid->y().resolution, grid->x().resolution);
    }
    EXPECT_DOUBLE_EQ(metres.x().resolution, 0.0001);
    // High precision means 0.0001 m per step, in the grid's own unit: 0.0001 for metres and 0.0001
    // / 0.3048, about 0.000328, for feet.
    EXPECT_DOUBLE_EQ(feet.x().resolution, 0.0001 / 0.3048);
    // For degrees, the step measured along the equatorial radius of 6378137 m is 0.0001 m, about
    // 9e-10 degrees.
    EXPECT_NEAR(degrees.x().resolution * degree * 6378137.0, 0.0001, 1e-9) << "a tenth of a millimetre on the equator";
    // The default angular domain starts at -400.
    EXPECT_DOUBLE_EQ(degrees.x().origin, -400.0);

    // Low precision: 2^31 - 1 steps over the domain, so a coarser grid.
    metres.set_high_precision(false);
    metres.set_default_xy_resolution();
    // The domain's extent split into 2147483647 steps, which must be coarser than the
    // high-precision 0.0001.
    EXPECT_DOUBLE_EQ(metres.x().resolution, metres.x().extent / 2147483647.0);
    EXPECT_GT(metres.x().resolution, 0.0001);
}

} // namespace
