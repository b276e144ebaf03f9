// Geoprocessing values: their text forms, the VARIANT accessor of the
// scalars and the type-specific accessors.
#include "gp_test_support.h"

#include "fixtures.h"

#include <cmath>

namespace {

using namespace host_test;

using gp_values = gp_test;

// Each value is made by appending a parameter. Its text reads back in normal form: " 0.1 " loses
// its spaces, "+42" becomes "42", "-2e300" becomes "-2e+300", and "2.50" inside a list becomes
// "2.5". In the extent case, "10 20 0 5" reads back with its two number pairs exchanged.
TEST_F(gp_values, texts_read_back_in_their_documented_form)
{
    struct text_case {
        std::u16string type, member_type, text;
        std::string read_back;
    };
    const text_case cases[] = {
        {u"GPDouble", u"", u"1.5", "1.5"},
        {u"GPDouble", u"", u" 0.1 ", "0.1"},
        {u"GPDouble", u"", u"-2e300", "-2e+300"},
        {u"GPLong", u"", u"+42", "42"},
        {u"GPLong", u"", u"-2147483648", "-2147483648"},
        {u"GPLong", u"", u"2147483647", "2147483647"},
        {u"GPLong", u"", u"100000", "100000"},
        {u"GPBoolean", u"", u"true", "true"},
        {u"GPBoolean", u"", u"false", "false"},
        {u"GPString", u"", u"a;b c", "a;b c"},
        {u"GPExtent", u"", u"10 20 0 5", "0 5 10 20"},
        {u"GPExtent", u"", u"MINOF", "MINOF"},
        {u"GPMultiValue", u"GPDouble", u"1;2.50;3", "1;2.5;3"},
        {u"GPMultiValue", u"GPString", u"a;;b", "a;;b"},
        {u"GPMultiValue", u"GPMultiValue:GPLong", u"1,2;3", "1,2;3"},
        {u"GPMultiValue", u"GPLong", u"1;2000000", "1;2000000"},
        {u"GPLinearUnit", u"", u"0.001 Meters", "0.001 Meters"},
        {u"GPFeatureLayer", u"", u"/data/a.gdb/roads", "/data/a.gdb/roads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(CComBSTR(c.text.c_str())));
        auto made = value(c.type, c.text.c_str(), c.member_type);
        ASSERT_TRUE(made) << error_text();
        EXPECT_EQ(text_of(made), c.read_back);
        EXPECT_FALSE(is_empty(made));
        EXPECT_EQ(type_name_of(made.p), utf8(CComBSTR(c.type.c_str())));
    }
}

TEST_F(gp_values, texts_a_type_does_not_read_are_refused_and_append_nothing)
{
    struct refused_case {
        std::u16string type, member_type, text;
    };
    // "1e+05" is refused as GPLong text, although the JSON number 1e5 becomes a GPLong in the
    // environment file. "TRUE" and "1" are refused as GPBoolean, which takes only "true" and
    // "false". An extent needs exactly four finite numbers or a known keyword.
    const refused_case cases[] = {
        {u"GPDouble", u"", u"1,5"},          {u"GPDouble", u"", u"abc"},
        {u"GPLong", u"", u"2147483648"},     {u"GPLong", u"", u"1.5"},
        {u"GPLong", u"", u"-2147483649"},    {u"GPLong", u"", u"1e+05"},
        {u"GPBoolean", u"", u"TRUE"},        {u"GPBoolean", u"", u"1"},
        {u"GPExtent", u"", u"1 2 3"},        {u"GPExtent", u"", u"1 2 3 4 5"},
        {u"GPExtent", u"", u"1 2 inf 4"},    {u"GPExtent", u"", u"MAXIMUM"},
        {u"GPCoordinateSystem", u"", u"EPSG:0"}, {u"GPSpatialReference", u"", u"no such text"},
        {u"GPMultiValue", u"GPLong", u"1;x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(CComBSTR(c.text.c_str())));
        EXPECT_EQ(append(c.type, c.text.c_str(), c.member_type), E_INVALIDARG);
        EXPECT_NE(error_text(), "<none>");
        // The count is checked after each case, so none of the refused texts added a parameter.
        EXPECT_EQ(count(), 0);
    }
}

// The host application prints an output's text: a tool's 100000L must read
// 100000, and the text must read back as the same number.
TEST_F(gp_values, a_long_set_through_its_variant_has_decimal_digits_for_text)
{
    struct long_case {
        CComVariant written;
        std::string text;
    };
    const long_case cases[] = {
        {CComVariant(100000), "100000"},         {CComVariant(2000000.0), "2000000"},
        {CComVariant(2147483647), "2147483647"}, {CComVariant(int(-2147483647 - 1)), "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto made = value(u"GPLong", nullptr);
        ASSERT_EQ(CComQIPtr<stelmar::gp_value_variant>(made)->put_value(&c.written), S_OK);
        EXPECT_EQ(text_of(made), c.text);
        CComPtr<IUnknown> answer;
        // The text printed must read back as the same number through set_text and keep the same
        // text afterwards.
        EXPECT_EQ(made->set_text(CComBSTR(winc::utf8_to_utf16(c.text).c_str()), &answer), S_OK) << error_text();
        EXPECT_EQ(text_of(made), c.text);
    }
}

TEST_F(gp_values, null_and_empty_texts_make_empty_values_of_every_type)
{
    // Eleven types, each made with a null text, must give an empty value whose text is "".
    for (const char16_t* type : {u"GPDouble", u"GPLong", u"GPBoolean", u"GPString", u"GPSpatialReference",
                                 u"GPCoordinateSystem", u"GPExtent", u"GPMultiValue", u"GPRasterLayer",
                                 u"GPFeatureLayer", u"GPLinearUnit"}) {
        SCOPED_TRACE(utf8(CComBSTR(type)));
        auto made = value(type, nullptr);
        ASSERT_TRUE(made);
        EXPECT_TRUE(is_empty(made));
        EXPECT_EQ(text_of(made), "");
    }
}

TEST_F(gp_values, set_text_hands_back_an_answer_and_an_empty_text_empties)
{
    auto made = value(u"GPLong", u"7");
    CComPtr<IUnknown> answer;
    ASSERT_EQ(made->set_text(CComBSTR(u"8"), &answer), S_OK);
    EXPECT_TRUE(answer);
    EXPECT_EQ(text_of(made), "8");
    answer.Release();
    // A refused text returns E_INVALIDARG, leaves the answer null and keeps the earlier value of
    // 8.
    EXPECT_EQ(made->set_text(CComBSTR(u"x"), &answer), E_INVALIDARG);
    EXPECT_FALSE(answer);
    EXPECT_EQ(text_of(made), "8");
    EXPECT_EQ(made->set_text(CComBSTR(u""), &answer), S_OK);
    EXPECT_TRUE(is_empty(made));
    answer.Release();
    // The value is first given 9 so that set_empty starts from a value that is not empty.
    made->set_text(CComBSTR(u"9"), &answer);
    EXPECT_EQ(made->set_empty(), S_OK);
    EXPECT_TRUE(is_empty(made));
}

TEST_F(gp_values, only_the_scalars_answer_the_variant_accessor_in_their_own_type)
{
    struct scalar_case {
        const char16_t* type;
        CComVariant written;
        VARTYPE read_type;
        double read_as_double;
    };
    const scalar_case cases[] = {
        {u"GPDouble", CComVariant(u"2.5"), VT_R8, 2.5},
        {u"GPDouble", CComVariant(3), VT_R8, 3},
        {u"GPLong", CComVariant(2.5), VT_I4, 2},
        {u"GPBoolean", CComVariant(1), VT_BOOL, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(CComBSTR(c.type)));
        CComQIPtr<stelmar::gp_value_variant> scalar(value(c.type, nullptr));
        ASSERT_TRUE(scalar);
        ASSERT_EQ(scalar->put_value(&c.written), S_OK);
        CComVariant read;
        ASSERT_EQ(scalar->get_value(&read), S_OK);
        EXPECT_EQ(read.vt, c.read_type);
        ASSERT_EQ(read.ChangeType(VT_R8), S_OK);
        EXPECT_EQ(read.dblVal, c.read_as_double);
    }
    // These four types are not scalars and do not answer the variant accessor.
    for (const char16_t* type : {u"GPString", u"GPExtent", u"GPMultiValue", u"GPLinearUnit"})
        EXPECT_FALSE(answers<stelmar::gp_value_variant>(value(type, nullptr)));
}

TEST_F(gp_values, a_variant_the_type_does_not_take_fails_with_its_conversion_result)
{
    auto made = value(u"GPDouble", u"1.5");
    CComQIPtr<stelmar::gp_value_variant> scalar(made);
    const CComVariant text(u"abc");
    // The string "abc" cannot become a double. The failure code is returned, and the value keeps
    // "1.5".
    EXPECT_EQ(scalar->put_value(&text), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(text_of(made), "1.5");
    const CComVariant null_value = [] {
        CComVariant v;
        v.vt = VT_NULL;
        return v;
    }();
    // A VT_NULL variant is accepted and empties the value. Reading it back then gives VT_EMPTY.
    EXPECT_EQ(scalar->put_value(&null_value), S_OK);
    EXPECT_TRUE(is_empty(made));
    CComVariant read;
    ASSERT_EQ(scalar->get_value(&read), S_OK);
    EXPECT_EQ(read.vt, VT_EMPTY);
}

TEST_F(gp_values, references_come_from_wkt_or_epsg_codes)
{
    // A lower-case "epsg:" code is accepted. The value's text is then the WKT of that reference,
    // which begins with "GEOGCS[".
    auto by_code = value(u"GPCoordinateSystem", u"epsg:4326");
    ASSERT_TRUE(by_code) << error_text();
    const std::string wkt = text_of(by_code);
    EXPECT_EQ(wkt.rfind("GEOGCS[", 0), 0u) << wkt;
    CComPtr<stelmar::spatial_reference> reference;
    ASSERT_EQ(CComQIPtr<stelmar::gp_coordinate_system_value>(by_code)->get_spatial_reference(&reference), S_OK);
    LONG code = 0;
    reference->get_factory_code(&code);
    EXPECT_EQ(code, 4326);
    // A GPCoordinateSystem value answers only its own interface, not the GPSpatialReference one.
    EXPECT_FALSE(answers<stelmar::gp_spatial_reference_value>(by_code));

    auto by_text = value(u"GPSpatialReference", winc::utf8_to_utf16(wkt).c_str());
    ASSERT_TRUE(by_text) << error_text();
    // The WKT read from the coded value makes a GPSpatialReference whose text is the same WKT.
    EXPECT_EQ(text_of(by_text), wkt);
    auto none = value(u"GPSpatialReference", nullptr);
    reference.Release();
    // An empty reference returns S_FALSE with a null pointer rather than failing.
    EXPECT_EQ(CComQIPtr<stelmar::gp_spatial_reference_value>(none)->get_spatial_reference(&reference), S_FALSE);
    EXPECT_FALSE(reference);
}

TEST_F(gp_values, extents_give_their_kind_and_an_envelope_only_when_given_by_numbers)
{
    struct extent_case {
        const char16_t* text;
        LONG kind;
        double xmin;
    };
    // NAN marks the cases whose envelope must hold NaN coordinates. get_envelope still returns
    // S_OK for a keyword extent and for an empty one.
    const extent_case cases[] = {{u"1 2 3 4", stelmar::gp_extent_kind::envelope, 1},
                                 {u"MAXOF", stelmar::gp_extent_kind::union_of_inputs, NAN},
                                 {u"DISPLAY", stelmar::gp_extent_kind::display, NAN},
                                 {nullptr, stelmar::gp_extent_kind::none, NAN}};
    for (const auto& c : cases) {
        CComQIPtr<stelmar::gp_extent_value> extent(value(u"GPExtent", c.text));
        ASSERT_TRUE(extent);
        LONG kind = -1;
        ASSERT_EQ(extent->get_kind(&kind), S_OK);
        EXPECT_EQ(kind, c.kind);
        CComPtr<stelmar::envelope> envelope;
        ASSERT_EQ(extent->get_envelope(&envelope), S_OK);
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        envelope->query_coords(&xmin, &ymin, &xmax, &ymax);
        if (std::isnan(c.xmin)) {
            EXPECT_TRUE(std::isnan(xmin));
        } else {
            // For "1 2 3 4" the envelope holds xmin 1 and ymax 4.
            EXPECT_EQ(xmin, 1);
            EXPECT_EQ(ymax, 4);
        }
    }
}

TEST_F(gp_values, multi_values_hand_out_typed_members_in_order)
{
    // "1,2;3" gives an outer list of two members. The first member is the inner list "1,2", whose
    // member at index 1 is the GPLong 2.
    CComQIPtr<stelmar::gp_multi_value> list(value(u"GPMultiValue", u"1,2;3", u"GPMultiValue:GPLong"));
    ASSERT_TRUE(list);
    CComPtr<stelmar::gp_data_type> member_type;
    ASSERT_EQ(list->get_member_data_type(&member_type), S_OK);
    CComBSTR member_type_name;
    member_type->get_name(&member_type_name);
    EXPECT_EQ(utf8(member_type_name), "GPMultiValue");
    LONG n = 0;
    ASSERT_EQ(list->get_count(&n), S_OK);
    ASSERT_EQ(n, 2);
    CComPtr<stelmar::gp_value> first;
    ASSERT_EQ(list->get_member(0, &first), S_OK);
    CComQIPtr<stelmar::gp_multi_value> inner(first);
    ASSERT_TRUE(inner);
    inner->get_count(&n);
    EXPECT_EQ(n, 2);
    CComPtr<stelmar::gp_value> number;
    ASSERT_EQ(inner->get_member(1, &number), S_OK);
    EXPECT_EQ(type_name_of(number.p), "GPLong");
    EXPECT_EQ(text_of(number), "2");
    CComPtr<stelmar::gp_value> past;
    // Index 2 is one past the last of the two outer members, and -1 is negative. Both are refused.
    EXPECT_EQ(list->get_member(2, &past), E_INVALIDARG);
    EXPECT_EQ(list->get_member(-1, &past), E_INVALIDARG);
}

TEST_F(gp_values, layers_carry_the_catalog_path_of_a_path_or_of_an_open_map_layer)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    CComPtr<stelmar::map_registration> map;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::open_map, nullptr, 0x17, winc::iid_of<stelmar::map_registration>(),
                               reinterpret_cast<void**>(&map)),
              S_OK);
    const std::u16string wells = winc::utf8_to_utf16(path("catalog.gdb/wells"));
    // The open map registers a feature layer named "Wells" at catalog.gdb/wells. The value "wells"
    // below is expected to find it despite the difference in case.
    ASSERT_EQ(map->add_layer(CComBSTR(u"Wells"), stelmar::layer_kind::feature, CComBSTR(wells.c_str()), VARIANT_TRUE),
              S_OK);
    auto path_of = [](stelmar::gp_value* layer) {
        CComPtr<stelmar::gp_data_element> element;
        EXPECT_EQ(CComQIPtr<stelmar::gp_layer_value>(layer)->get_data_element(&element), S_OK);
        CComBSTR path;
        // With no data element, path stays a null BSTR and the lambda returns an empty string.
        if (element) element->get_catalog_path(&path);
        return utf8(path);
    };
    auto by_name = value(u"GPFeatureLayer", u"wells");
    EXPECT_EQ(text_of(by_name), "wells");
    // A value made from a layer name keeps the name as its text, while its data element carries
    // the registered layer's catalog path.
    EXPECT_EQ(path_of(by_name), path("catalog.gdb/wells"));
    auto by_path = value(u"GPRasterLayer", u"/data/x.tif");
    // Text that names no registered layer is taken as the catalog path itself.
    EXPECT_EQ(path_of(by_path), "/data/x.tif");
    // The registered layer is cleared before the empty-value case.
    map->clear();

    CComPtr<stelmar::gp_data_element> none;
    // An empty layer value returns S_FALSE and no data element.
    EXPECT_EQ(CComQIPtr<stelmar::gp_layer_value>(value(u"GPRasterLayer", nullptr))->get_data_element(&none), S_FALSE);
    EXPECT_FALSE(none);
}

} // namespace
