// The host's spatial references as its clients see them: created through the
// registry, by factory code, WKT text and name, and read back as WKT.
#include "stelmar/class_ids.h"
#include "stelmar/spatial_reference.h"

#include "winc/atl.h"
#include "winc/com.h"
#include "winc/errors.h"
#include "winc/text.h"
#include "winc/vartype.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

std::string error_text()
{
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK) return "<none>";
    CComBSTR text;
    info->GetDescription(&text);
    return text.m_str ? winc::utf16_to_utf8(std::u16string_view(text.m_str)) : std::string();
}

// Asks for the length first, then exports into a CComBSTR of that many characters. A length of
// zero or less gives an empty string without calling export_text. The result is read up to its
// first zero.
std::string wkt_of(stelmar::spatial_reference* reference)
{
    LONG length = -1;
    EXPECT_EQ(reference->get_text_length(&length), S_OK);
    if (length <= 0) return {};
    CComBSTR buffer(static_cast<int>(length));
    EXPECT_EQ(reference->export_text(buffer, length), S_OK);
    return winc::utf16_to_utf8(std::u16string_view(buffer.m_str));
}

LONG code_of(stelmar::spatial_reference* reference)
{
    LONG code = -1;
    EXPECT_EQ(reference->get_factory_code(&code), S_OK);
    return code;
}

// rfind anchored at position 0 can only match a prefix at the start of the text.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class spatial_references : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own single-threaded apartment and a factory made through the
        // registry. TearDown releases the factory before leaving the apartment.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_EQ(CoCreateInstance(stelmar::clsid::spatial_reference_factory, nullptr, 0x17,
                                   winc::iid_of<stelmar::spatial_reference_factory>(),
                                   reinterpret_cast<void**>(&factory_)),
                  S_OK);
    }
    void TearDown() override
    {
        factory_.Release();
        CoUninitialize();
    }

    // Records the error text and returns null when creation fails.
    CComPtr<stelmar::spatial_reference> from_code(LONG code)
    {
        CComPtr<stelmar::spatial_reference> reference;
        EXPECT_EQ(factory_->create_from_factory_code(code, &reference), S_OK) << error_text();
        return reference;
    }

    // chars_read is handed straight to the factory; null means the caller does not ask for it.
    CComPtr<stelmar::spatial_reference> from_text(const std::string& wkt, LONG* chars_read = nullptr)
    {
        CComBSTR text(winc::utf8_to_utf16(wkt).c_str());
        CComPtr<stelmar::spatial_reference> reference;
        EXPECT_EQ(factory_->create_from_text(text, chars_read, &reference), S_OK) << error_text();
        return reference;
    }

    CComPtr<stelmar::spatial_reference_factory> factory_;
};

TEST_F(spatial_references, factory_codes_resolve_in_epsg_and_then_the_other_authorities)
{
    struct expectation {
        LONG code;
        const char* wkt_start;
    };
    const expectation cases[] = {
        {4326, "GEOGCS[\"GCS_WGS_1984\""},
        {32611, "PROJCS[\"WGS_1984_UTM_Zone_11N\""},
        // Codes EPSG lacks, from the ESRI authority.
        {102100, "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\""},
        {54030, "PROJCS[\"World_Robinson\""},
    };
    // Each code must come back as the same factory code, with one-line WKT that starts with the
    // host dialect's name for it.
    for (const expectation& c : cases) {
        SCOPED_TRACE(c.code);
        const auto reference = from_code(c.code);
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(code_of(reference), c.code);
        const std::string wkt = wkt_of(reference);
        EXPECT_TRUE(starts_with(wkt, c.wkt_start)) << wkt;
        EXPECT_EQ(wkt.find('\n'), std::string::npos) << "one line";
    }
}

TEST_F(spatial_references, codes_no_authority_knows_fail_with_a_reason)
{
    // Zero, negatives, a code too large for any authority and the int extremes must all fail,
    // leave the reference null, and name the code in the error text, for example "-4326".
    for (const LONG code : {0, -1, -4326, 99999999, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(code);
        CComPtr<stelmar::spatial_reference> reference;
        // Comparing with 0 accepts any failing HRESULT, since every failure code is negative.
        EXPECT_LT(factory_->create_from_factory_code(code, &reference), 0);
        EXPECT_EQ(reference, nullptr);
        EXPECT_NE(error_text().find(std::to_string(code)), std::string::npos);
    }
}

TEST_F(spatial_references, wkt_of_either_dialect_is_read_and_identified)
{
    struct expectation {
        const char* what;
        std::string wkt;
        LONG code;
    };
    const expectation cases[] = {
        {"OGC WKT 1 with its authority",
         R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
         R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])",
         4326},
        {"the host's dialect, which names no authority",
         R"(PROJCS["WGS_1984_UTM_Zone_11N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,)"
         R"(298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
         R"(PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",-117.0],)"
         R"(PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])",
         32611},
        {"WKT 2",
         R"(GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]],)"
         R"(CS[ellipsoidal,2],AXIS["latitude",north,ANGLEUNIT["degree",0.0174532925199433]],)"
         R"(AXIS["longitude",east,ANGLEUNIT["degree",0.0174532925199433]],ID["EPSG",4326]])",
         4326},
        {"a system no authority has",
         R"(PROJCS["local_tm",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],)"
         R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
         R"(PARAMETER["False_Easting",12345.0],PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",-117.37],)"
         R"(PARAMETER["Scale_Factor",1.0],PARAMETER["Latitude_Of_Origin",33.5],UNIT["Meter",1.0]])",
         0},
        // PROJ rates EPSG:32000 and EPSG:31985 alike for it: neither is claimed.
        {"a system two codes fit equally well",
         R"(PROJCS["unknown",GEOGCS["unknown",DATUM["Unknown based on GRS80 ellipsoid",SPHEROID["GRS 1980",6378137,)"
         R"(298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
         R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",-33],PARAMETER["scale_factor",0.9996],)"
         R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",10000000],UNIT["metre",1]])",
         0},
    };
    for (const expectation& c : cases) {
        SCOPED_TRACE(c.what);
        LONG chars_read = -1;
        const auto reference = from_text(c.wkt, &chars_read);
        ASSERT_NE(reference, nullptr);
        // The whole input must be consumed, so chars_read equals its length.
        EXPECT_EQ(chars_read, static_cast<LONG>(c.wkt.size()));
        EXPECT_EQ(code_of(reference), c.code);
        // Whatever came in, the host's own dialect goes out.
        const std::string wkt = wkt_of(reference);
        // Only the geographic inputs may come out as GEOGCS, and then under the host's name
        // GCS_WGS_1984. No output keeps an AUTHORITY node, even when the input had one.
        EXPECT_TRUE(starts_with(wkt, "GEOGCS[\"GCS_WGS_1984\"") || starts_with(wkt, "PROJCS[")) << wkt;
        EXPECT_EQ(wkt.find("AUTHORITY"), std::string::npos) << wkt;
    }
}

TEST_F(spatial_references, the_exported_text_reads_back_as_the_same_system)
{
    for (const LONG code : {4326, 32611, 54030}) {
        SCOPED_TRACE(code);
        // A round trip from code to WKT and back through create_from_text must identify the same
        // code, including 54030, which is not an EPSG code.
        const auto again = from_text(wkt_of(from_code(code)));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(code_of(again), code);
    }
}

TEST_F(spatial_references, texts_that_are_not_wkt_fail_so_the_caller_can_try_a_name)
{
    // An authority string, a bare name, a PROJ string, an incomplete GEOGCS, an empty string and a
    // null BSTR: the factory takes none of them as WKT.
    const char16_t* texts[] = {u"EPSG:4326", u"WGS 84", u"+proj=longlat +datum=WGS84", u"GEOGCS[\"x\"]", u"", nullptr};
    for (const char16_t* text : texts) {
        SCOPED_TRACE(text ? winc::utf16_to_utf8(text) : "null");
        CComBSTR bstr(text);
        LONG chars_read = -1;
        CComPtr<stelmar::spatial_reference> reference;
        // Each failure must set chars_read to 0 and leave an error object whose description can be
        // read.
        EXPECT_LT(factory_->create_from_text(text ? bstr.m_str : nullptr, &chars_read, &reference), 0);
        EXPECT_EQ(reference, nullptr);
        EXPECT_EQ(chars_read, 0);
        EXPECT_NE(error_text(), "<none>");
    }
}

TEST_F(spatial_references, names_are_found_exactly_with_a_code_the_factory_takes_back)
{
    struct expectation {
        const char16_t* name;
        LONG code;
    };
    // Lookup ignores case, as "wgs 84" shows, and takes aliases. Each entry's code must build a
    // reference with that same code.
    const expectation found[] = {
        {u"WGS 84", 4326}, // also a geocentric and a 3D system's name: the 2D one first
        {u"wgs 84", 4326},
        {u"GCS_WGS_1984", 4326}, // the host's name for it, an alias in PROJ's database
        {u"WGS 84 / UTM zone 11N", 32611},
        {u"WGS_1984_UTM_Zone_11N", 32611},
        {u"World_Robinson", 54030},
    };
    for (const expectation& c : found) {
        SCOPED_TRACE(winc::utf16_to_utf8(c.name));
        CComPtr<stelmar::predefined_entry> entry;
        ASSERT_EQ(factory_->find_predefined(CComBSTR(c.name), &entry), S_OK);
        ASSERT_NE(entry, nullptr);
        LONG code = 0;
        EXPECT_EQ(entry->get_factory_code(&code), S_OK);
        EXPECT_EQ(code, c.code);
        CComBSTR name;
        EXPECT_EQ(entry->get_name(&name), S_OK);
        EXPECT_GT(name.Length(), 0u);
        EXPECT_EQ(code_of(from_code(code)), c.code);
    }
    // Names must match whole: a prefix or a trailing space finds nothing. That gives S_FALSE with
    // a null entry, not an error.
    for (const char16_t* unknown : {u"WGS 8", u"WGS 84 ", u"no such system"}) {
        SCOPED_TRACE(winc::utf16_to_utf8(unknown));
        CComPtr<stelmar::predefined_entry> entry;
        EXPECT_EQ(factory_->find_predefined(CComBSTR(unknown), &entry), S_FALSE);
        EXPECT_EQ(entry, nullptr);
    }
    CComPtr<stelmar::predefined_entry> entry;
    // Null and empty names are errors, unlike a name that simply matches nothing.
    EXPECT_LT(factory_->find_predefined(nullptr, &entry), 0);
    EXPECT_LT(factory_->find_predefined(CComBSTR(u""), &entry), 0);
    EXPECT_EQ(entry, nullptr);
}

TEST_F(spatial_references, text_export_fills_exactly_the_buffer_it_was_told_of)
{
    const auto reference = from_code(32611);
    const std::string wkt = wkt_of(reference);
    // The UTF-8 size is used as the character count; the two agree only while the text is ASCII.
    const auto length = static_cast<LONG>(wkt.size());
    ASSERT_GT(length, 0);

    // A buffer with room to spare gets the text and its zero.
    std::u16string roomy(length + 8, u'#');
    // With length + 8 characters of room, the text and its zero are written, and index length + 1
    // must still hold '#'.
    EXPECT_EQ(reference->export_text(roomy.data(), length + 8), S_OK);
    EXPECT_EQ(winc::utf16_to_utf8(std::u16string_view(roomy.c_str())), wkt);
    EXPECT_EQ(roomy[length + 1], u'#');

    // One character short: nothing of the text, no write past the end.
    std::u16string tight(length, u'#');
    // A second marker '!' sits at index length, just past the characters that could be written.
    tight.push_back(u'!');
    // Told of length - 1 characters: if the WKT were 400 characters, it is told 399. Index 0
    // becomes a zero, while indexes 399 and 400 keep '#' and '!'.
    EXPECT_EQ(reference->export_text(tight.data(), length - 1), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tight[0], u'\0');
    EXPECT_EQ(tight[length - 1], u'#');
    EXPECT_EQ(tight[length], u'!');

    // A null buffer of size zero is also too small, while a negative size is E_INVALIDARG.
    EXPECT_EQ(reference->export_text(nullptr, 0), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(reference->export_text(roomy.data(), -1), E_INVALIDARG);
}

TEST_F(spatial_references, the_unknown_coordinate_system_states_nothing_and_says_so)
{
    CComPtr<stelmar::spatial_reference> unknown;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::unknown_coordinate_system, nullptr, 0x17,
                               winc::iid_of<stelmar::spatial_reference>(), reinterpret_cast<void**>(&unknown)),
              S_OK);
    // The unknown system reports code 0 and length 0, yet exporting into one character still
    // writes a lone zero.
    EXPECT_EQ(code_of(unknown), 0);
    LONG length = -1;
    EXPECT_EQ(unknown->get_text_length(&length), S_OK);
    EXPECT_EQ(length, 0);
    OLECHAR one = u'#';
    EXPECT_EQ(unknown->export_text(&one, 1), S_OK);
    EXPECT_EQ(one, u'\0');
    CComQIPtr<stelmar::unknown_coordinate_system> marker(unknown);
    EXPECT_NE(marker, nullptr);
    // It also answers the resolution interface and accepts setting the default domain and
    // resolution.
    CComQIPtr<stelmar::spatial_reference_resolution> resolution(unknown);
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->set_default_domain(), S_OK);
    EXPECT_EQ(resolution->set_default_xy_resolution(), S_OK);
}

TEST_F(spatial_references, the_precision_flag_is_plain_state_starting_off)
{
    CComQIPtr<stelmar::spatial_reference_precision> precision(from_code(4326));
    ASSERT_NE(precision, nullptr);
    struct step {
        VARIANT_BOOL put;
        VARIANT_BOOL read;
    };
    VARIANT_BOOL high = VARIANT_TRUE;
    EXPECT_EQ(precision->get_high_precision(&high), S_OK);
    // A fresh reference made by code starts with high precision off.
    EXPECT_EQ(high, VARIANT_FALSE);
    // Any nonzero VARIANT_BOOL, such as 1, reads back as VARIANT_TRUE.
    for (const step s : {step{VARIANT_TRUE, VARIANT_TRUE}, step{VARIANT_FALSE, VARIANT_FALSE}, step{1, VARIANT_TRUE}}) {
        EXPECT_EQ(precision->put_high_precision(s.put), S_OK);
        EXPECT_EQ(precision->get_high_precision(&high), S_OK);
        EXPECT_EQ(high, s.read);
    }
    EXPECT_EQ(precision->get_high_precision(nullptr), E_POINTER);
}

// Callers steer by which interfaces an object answers, so each answers
// exactly its own and nothing more.
TEST_F(spatial_references, each_object_answers_exactly_its_interfaces)
{
    // One bit per interface. 0x8000 marks IClassFactory, which no object's mask below includes, so
    // every object must refuse it.
    enum : unsigned { factory = 1, entry = 2, reference = 4, resolution = 8, tolerance = 16, precision = 32, marker = 64 };
    const struct {
        IID iid;
        unsigned bit;
    } interfaces[] = {
        {winc::iid_of<stelmar::spatial_reference_factory>(), factory},
        {winc::iid_of<stelmar::predefined_entry>(), entry},
        {winc::iid_of<stelmar::spatial_reference>(), reference},
        {winc::iid_of<stelmar::spatial_reference_resolution>(), resolution},
        {winc::iid_of<stelmar::spatial_reference_tolerance>(), tolerance},
        {winc::iid_of<stelmar::spatial_reference_precision>(), precision},
        {winc::iid_of<stelmar::unknown_coordinate_system>(), marker},
        {IID_IClassFactory, 0x8000},
    };

    CComPtr<stelmar::predefined_entry> found;
    ASSERT_EQ(factory_->find_predefined(CComBSTR(u"WGS 84"), &found), S_OK);
    CComPtr<IUnknown> unknown;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::unknown_coordinate_system, nullptr, 0x17, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              S_OK);
    const auto by_code = from_code(4326);
    const auto by_text = from_text(wkt_of(from_code(32611)));
    // Every reference, whether made by code, by text or as the unknown system, answers the four
    // reference interfaces; only the unknown one adds the marker.
    const unsigned a_reference = reference | resolution | tolerance | precision;
    const struct {
        const char* what;
        IUnknown* object;
        unsigned answers;
    } objects[] = {
        {"factory", factory_, factory},
        {"entry", found, entry},
        {"reference by code", by_code, a_reference},
        {"reference by text", by_text, a_reference},
        {"unknown coordinate system", unknown, a_reference | marker},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.what);
        ASSERT_NE(o.object, nullptr);
        for (const auto& i : interfaces) {
            CComPtr<IUnknown> answer;
            const HRESULT hr = o.object->QueryInterface(i.iid, reinterpret_cast<void**>(&answer));
            // Each object must succeed for exactly the interfaces in its mask and give
            // E_NOINTERFACE for the rest, with the out pointer set only on success.
            EXPECT_EQ(hr, (o.answers & i.bit) ? S_OK : E_NOINTERFACE) << "interface bit " << i.bit;
            EXPECT_EQ(answer != nullptr, hr == S_OK);
        }
    }
}

} // namespace
