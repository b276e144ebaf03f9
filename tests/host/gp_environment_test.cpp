// The geoprocessing environment: the shipped default list, a list of one's
// own through TESS_HOST_ENVIRONMENT_FILE and files that do not parse.
#include "gp_test_support.h"

#include <cstdlib>

namespace {

using namespace host_test;

struct read_setting {
    std::string name, type, text;
    CComPtr<stelmar::gp_value> value;
};

class gp_environment : public dataset_test {
protected:
    void TearDown() override
    {
        unsetenv("TESS_HOST_ENVIRONMENT_FILE");
        dataset_test::TearDown();
    }

    // Follows the chain to the settings; HRESULT of the environment step.
    HRESULT settings(std::vector<read_setting>& out)
    {
        CComPtr<stelmar::gp_environment_owner> owner;
        EXPECT_EQ(CoCreateInstance(stelmar::clsid::gp_environment_owner, nullptr, 0x17,
                                   winc::iid_of<stelmar::gp_environment_owner>(), reinterpret_cast<void**>(&owner)),
                  S_OK);
        CComPtr<IUnknown> environment;
        const HRESULT hr = owner->get_environment(&environment);
        if (FAILED(hr)) {
            EXPECT_FALSE(environment);
            return hr;
        }
        CComQIPtr<stelmar::gp_environment_holder> holder(environment);
        CComPtr<stelmar::gp_array> array;
        EXPECT_EQ(holder->get_settings(&array), S_OK);
        LONG n = 0;
        array->get_count(&n);
        for (LONG i = 0; i < n; ++i) {
            CComPtr<IUnknown> element;
            EXPECT_EQ(array->get_element(i, &element), S_OK);
            CComQIPtr<stelmar::gp_environment_setting> setting(element);
            read_setting read;
            CComBSTR name;
            setting->get_name(&name);
            read.name = utf8(name);
            EXPECT_EQ(setting->get_value(&read.value), S_OK);
            read.type = type_name_of(read.value.p);
            read.text = text_of(read.value);
            out.push_back(std::move(read));
        }
        return hr;
    }

    void use_file(const std::string& name, const std::string& content)
    {
        std::ofstream(path(name)) << content;
        setenv("TESS_HOST_ENVIRONMENT_FILE", path(name).c_str(), 1);
    }
};

TEST_F(gp_environment, the_default_list_has_every_type_in_the_files_order)
{
    std::vector<read_setting> read;
    ASSERT_EQ(settings(read), S_OK) << error_text();
    const std::pair<const char*, const char*> expected[] = {
        {"workspace", "GPString"},
        {"configKeyword", "GPString"},
        {"cellSize", "GPDouble"},
        {"autoCommit", "GPLong"},
        {"overwriteOutput", "GPBoolean"},
        {"outputCoordinateSystem", "GPCoordinateSystem"},
        {"cartographicCoordinateSystem", "GPSpatialReference"},
        {"extent", "GPExtent"},
        {"geographicTransformations", "GPMultiValue"},
        {"snapRaster", "GPRasterLayer"},
        {"mask", "GPFeatureLayer"},
        {"XYTolerance", "GPLinearUnit"},
    };
    ASSERT_EQ(read.size(), std::size(expected));
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, expected[i].first);
        EXPECT_EQ(read[i].type, expected[i].second);
    }
    EXPECT_TRUE(is_empty(read[0].value));
    EXPECT_EQ(read[2].text, "30.5");
    EXPECT_EQ(read[7].text, "-180 -90 180 90");
    EXPECT_EQ(read[8].text, "NAD_1983_To_WGS_1984_1;NAD_1927_To_WGS_1984_4");
}

TEST_F(gp_environment, values_changed_through_their_objects_stay_changed)
{
    use_file("env.json", R"([{"name": "cellSize", "type": "GPDouble", "value": 1}])");
    std::vector<read_setting> first, second;
    ASSERT_EQ(settings(first), S_OK) << error_text();
    CComPtr<IUnknown> answer;
    ASSERT_EQ(first[0].value->set_text(CComBSTR(u"2.25"), &answer), S_OK);
    ASSERT_EQ(settings(second), S_OK);
    EXPECT_EQ(second[0].text, "2.25");
}

TEST_F(gp_environment, a_file_of_ones_own_gives_its_settings_past_any_fixed_capacity)
{
    std::string content = "[";
    for (int i = 0; i < 50; ++i)
        content += (i ? "," : "") + std::string(R"({"name": "s)") + std::to_string(i) +
                   R"(", "type": "GPLong", "value": )" + std::to_string(i) + "}";
    content += R"(, {"name": "list", "type": "GPMultiValue", "member_type": "GPDouble", "value": [1, 2.5, -3]},)"
               R"( {"name": "none", "type": "GPExtent"}])";
    use_file("fifty.json", content);
    std::vector<read_setting> read;
    ASSERT_EQ(settings(read), S_OK) << error_text();
    ASSERT_EQ(read.size(), 52u);
    EXPECT_EQ(read[49].name, "s49");
    EXPECT_EQ(read[49].text, "49");
    EXPECT_EQ(read[50].type, "GPMultiValue");
    EXPECT_EQ(read[50].text, "1;2.5;-3");
    EXPECT_TRUE(is_empty(read[51].value));
}

TEST_F(gp_environment, the_list_of_an_empty_array_is_empty)
{
    use_file("empty.json", "[]");
    std::vector<read_setting> read;
    ASSERT_EQ(settings(read), S_OK);
    EXPECT_TRUE(read.empty());
}

TEST_F(gp_environment, a_file_that_does_not_parse_fails_the_chain_naming_file_and_position)
{
    struct bad_file {
        const char* content;
        const char* where;
    };
    const bad_file cases[] = {
        {R"([{"name": "a", "type": "GPLong", "value": 1},)", "offset"},
        {R"({"name": "a"})", "JSON array"},
        {R"([{"name": "a", "type": "GPLong", "value": 1}, {"type": "GPLong"}])", "setting 2"},
        {R"([{"name": "a", "type": "GPLong", "value": "x"}])", "setting 1"},
        {R"([{"name": "a", "type": "GPLong", "value": {"b": 1}}])", "setting 1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string name = "bad" + std::to_string(n++) + ".json";
        use_file(name, c.content);
        std::vector<read_setting> read;
        EXPECT_EQ(settings(read), E_FAIL);
        const std::string text = error_text();
        EXPECT_NE(text.find(path(name)), std::string::npos) << text;
        EXPECT_NE(text.find(c.where), std::string::npos) << text;
    }
    setenv("TESS_HOST_ENVIRONMENT_FILE", path("missing.json").c_str(), 1);
    std::vector<read_setting> read;
    EXPECT_EQ(settings(read), E_FAIL);
    EXPECT_NE(error_text().find("missing.json"), std::string::npos);
}

} // namespace
