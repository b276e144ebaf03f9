// The geoprocessing environment: the shipped default list, a list of one's
// own through TESS_HOST_ENVIRONMENT_FILE and files that do not parse.
#include "gp_test_support.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace host_test;

// One environment setting as the test reads it. `type` and `text` are taken from `value` right
// away. The value object itself is kept so that a test can change it later through set_text.
struct read_setting {
    std::string name, type, text;
    CComPtr<stelmar::gp_value> value;
};

// Each test either writes a settings file in its own folder and names it in
// TESS_HOST_ENVIRONMENT_FILE, or leaves the variable alone and gets the shipped default list.
class gp_environment : public dataset_test {
protected:
    void TearDown() override
    {
        // The variable belongs to the whole process. It is cleared before the base teardown so
        // that the next test does not read this test's file, which may already be deleted, instead
        // of the default list.
        unsetenv("TESS_HOST_ENVIRONMENT_FILE");
        dataset_test::TearDown();
    }

    // Follows the chain to the settings; HRESULT of the environment step.
    HRESULT settings(std::vector<read_setting>& out)
    {
        CComPtr<stelmar::gp_environment_owner> owner;
        // EXPECT rather than ASSERT is used because gtest's ASSERT macros can only return from a
        // function that returns void, and this one returns an HRESULT.
        EXPECT_EQ(CoCreateInstance(stelmar::clsid::gp_environment_owner, nullptr, 0x17,
                                   winc::iid_of<stelmar::gp_environment_owner>(), reinterpret_cast<void**>(&owner)),
                  S_OK);
        CComPtr<IUnknown> environment;
        // The settings file is read and parsed at this step, so this HRESULT is what the method
        // returns: S_OK or E_FAIL in the tests below. Any trouble with the array after this shows
        // up as a failed EXPECT, not in the return value.
        const HRESULT hr = owner->get_environment(&environment);
        if (FAILED(hr)) {
            // On failure the out-pointer must come back null. Half a parsed environment is never
            // handed to the caller.
            EXPECT_FALSE(environment);
            return hr;
        }
        // The settings are not on the object that get_environment hands back directly. They are
        // reached through a second interface queried from it.
        CComQIPtr<stelmar::gp_environment_holder> holder(environment);
        CComPtr<stelmar::gp_array> array;
        EXPECT_EQ(holder->get_settings(&array), S_OK);
        LONG n = 0;
        array->get_count(&n);
        // Elements are read from index 0 upward and pushed in that order. So `out` keeps the order
        // of the array, which the default-list test compares position by position.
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

    // The ofstream is a temporary, destroyed at the end of its statement. That flushes and closes
    // the file before setenv, so the file is complete before the settings are read.
    void use_file(const std::string& name, const std::string& content)
    {
        std::ofstream(path(name)) << content;
        setenv("TESS_HOST_ENVIRONMENT_FILE", path(name).c_str(), 1);
    }
};

TEST_F(gp_environment, the_default_list_has_every_type_in_the_files_order)
{
    std::vector<read_setting> read;
    // No use_file call here, so the environment comes from the shipped default list.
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
    // The size is asserted first, so that expected[i] and the fixed indexes 0, 2, 7 and 8 below
    // stay in range.
    ASSERT_EQ(read.size(), std::size(expected));
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, expected[i].first);
        EXPECT_EQ(read[i].type, expected[i].second);
    }
    // read[0] is "workspace": the default list has it with no value, so it reads as empty.
    EXPECT_TRUE(is_empty(read[0].value));
    EXPECT_EQ(read[2].text, "30.5");
    EXPECT_EQ(read[7].text, "-180 -90 180 90");
    // read[8] is "geographicTransformations". Its two members come back in one text, joined by
    // ';'.
    EXPECT_EQ(read[8].text, "NAD_1983_To_WGS_1984_1;NAD_1927_To_WGS_1984_4");
}

TEST_F(gp_environment, values_changed_through_their_objects_stay_changed)
{
    // The file written here holds a single GPDouble setting with the value 1.
    use_file("env.json", R"([{"name": "cellSize", "type": "GPDouble", "value": 1}])");
    std::vector<read_setting> first, second;
    ASSERT_EQ(settings(first), S_OK) << error_text();
    CComPtr<IUnknown> answer;
    ASSERT_EQ(first[0].value->set_text(CComBSTR(u"2.25"), &answer), S_OK);
    // The second settings call makes a new owner object and reads again. It still sees 2.25, so a
    // change made through one owner's value object is seen by the next owner instead of being
    // replaced by the value in the file.
    ASSERT_EQ(settings(second), S_OK);
    EXPECT_EQ(second[0].text, "2.25");
}

TEST_F(gp_environment, a_file_of_ones_own_gives_its_settings_past_any_fixed_capacity)
{
    std::string content = "[";
    // For i = 0 this adds {"name": "s0", "type": "GPLong", "value": 0}. Every later element is
    // preceded by a comma, so the array stays valid JSON.
    for (int i = 0; i < 50; ++i)
        content += (i ? "," : "") + std::string(R"({"name": "s)") + std::to_string(i) +
                   R"(", "type": "GPLong", "value": )" + std::to_string(i) + "}";
    // This part begins with ", " because the loop leaves no comma after s49. That gives 50 + 2 =
    // 52 settings. "none" has no "value" key, so it is read as an empty extent.
    content += R"(, {"name": "list", "type": "GPMultiValue", "member_type": "GPDouble", "value": [1, 2.5, -3]},)"
               R"( {"name": "none", "type": "GPExtent"}])";
    use_file("fifty.json", content);
    std::vector<read_setting> read;
    ASSERT_EQ(settings(read), S_OK) << error_text();
    ASSERT_EQ(read.size(), 52u);
    EXPECT_EQ(read[49].name, "s49");
    // read[49] is the last element written by the loop, "s49", with the value 49.
    EXPECT_EQ(read[49].text, "49");
    EXPECT_EQ(read[50].type, "GPMultiValue");
    EXPECT_EQ(read[50].text, "1;2.5;-3");
    EXPECT_TRUE(is_empty(read[51].value));
}

TEST_F(gp_environment, the_list_of_an_empty_array_is_empty)
{
    // An empty JSON array is a valid file with no settings, not a parse error.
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
    // Each case pairs the file's content with a fragment the error text must contain. Settings are
    // counted from 1: the second case from the end is missing "name" in its second element, so the
    // error names "setting 2". An out-of-range member of a GPLong multi-value is reported as a
    // GPLong value, like a plain one.
    const bad_file cases[] = {
        {R"([{"name": "a", "type": "GPLong", "value": 1},)", "offset"},
        {R"({"name": "a"})", "JSON array"},
        {"", "at offset 0: the file is empty"},
        {R"([{"name": "a", "type": "GPLong", "value": 1}, {"type": "GPLong"}])", "setting 2"},
        {R"([{"name": "a", "type": "GPLong", "value": "x"}])", "setting 1"},
        {R"([{"name": "a", "type": "GPLong", "value": {"b": 1}}])", "setting 1"},
        {R"([{"name": "a", "type": "GPLong", "value": 2147483648}])",
         "setting 1: GPLong value: not a 32-bit integer: '2147483648'"},
        {R"([{"name": "a", "type": "GPLong", "value": -2147483649}])",
         "setting 1: GPLong value: not a 32-bit integer: '-2147483649'"},
        {R"([{"name": "a", "type": "GPLong", "value": 1.5}])", "setting 1: GPLong value: not a 32-bit integer: '1.5'"},
        {R"([{"name": "a", "type": "GPMultiValue", "member_type": "GPLong", "value": [1, 2147483648]}])",
         "setting 1: GPLong value: not a 32-bit integer: '2147483648'"},
        {R"([{"name": "a", "type": "GPString", "value": ["x", "y"]}])",
         "setting 1: only a GPMultiValue takes an array"},
        // GDAL's strings end at a NUL: the text would be cut, so it is refused.
        {R"([{"name": "a", "type": "GPString", "value": "x\u0000y"}])", "at offset 46: a text holds \\u0000"},
        {R"([{"name": "a\u0000", "type": "GPString"}])", "at offset 12: a text holds \\u0000"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // Each case gets its own file, bad0.json, bad1.json and so on, so matching the full path
        // shows that the error came from this case's file.
        const std::string name = "bad" + std::to_string(n++) + ".json";
        use_file(name, c.content);
        std::vector<read_setting> read;
        EXPECT_EQ(settings(read), E_FAIL);
        const std::string text = error_text();
        EXPECT_NE(text.find(path(name)), std::string::npos) << text;
        EXPECT_NE(text.find(c.where), std::string::npos) << text;
    }
    // missing.json is never written, so this checks a path with no file behind it, which must also
    // fail with E_FAIL and name the file.
    setenv("TESS_HOST_ENVIRONMENT_FILE", path("missing.json").c_str(), 1);
    std::vector<read_setting> read;
    EXPECT_EQ(settings(read), E_FAIL);
    EXPECT_NE(error_text().find("missing.json"), std::string::npos);
}

// What a JSON number becomes is its value's text: an integer in digits, as a
// GPLong reads it and as it was written, never "1e+05".
TEST_F(gp_environment, json_numbers_that_are_integers_are_written_in_digits)
{
    struct number_case {
        const char* type;
        const char* json;
        std::string text;
    };
    const number_case cases[] = {
        {"GPLong", "100000", "100000"},
        {"GPLong", "2147483647", "2147483647"},
        {"GPLong", "-2147483648", "-2147483648"},
        {"GPLong", "1e5", "100000"},
        {"GPString", "100000", "100000"},
        {"GPString", "100000.0", "100000"},
        {"GPString", "12345678901234", "12345678901234"},
        {"GPString", "1e300", "1e+300"},
        {"GPDouble", "0.1", "0.1"},
        {"GPString", R"("a\\u0000b")", "a\\u0000b"},
    };
    std::string content = "[";
    for (const auto& c : cases)
        content += std::string(content.size() > 1 ? "," : "") + R"({"name": "n", "type": ")" + c.type +
                   R"(", "value": )" + c.json + "}";
    use_file("numbers.json", content + "]");
    std::vector<read_setting> read;
    ASSERT_EQ(settings(read), S_OK) << error_text();
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].type, cases[i].type) << cases[i].json;
        EXPECT_EQ(read[i].text, cases[i].text) << cases[i].json;
    }
}

TEST_F(gp_environment, the_members_of_a_json_array_are_kept_whole)
{
    // "a;b" is one member even though ';' separates members in text form, and the empty string is
    // a member of its own. The third setting, an empty array, gives an empty value.
    use_file("members.json",
             R"([{"name": "s", "type": "GPMultiValue", "value": ["a;b", "c", ""]},)"
             R"( {"name": "n", "type": "GPMultiValue", "member_type": "GPLong", "value": [1, 2000000]},)"
             R"( {"name": "none", "type": "GPMultiValue", "value": []}])");
    std::vector<read_setting> read;
    ASSERT_EQ(settings(read), S_OK) << error_text();
    ASSERT_EQ(read.size(), 3u);
    auto members = [](stelmar::gp_value* value) {
        CComQIPtr<stelmar::gp_multi_value> list(value);
        std::vector<std::string> texts;
        // n starts at -1 so that if get_count writes nothing, the loop does not run.
        LONG n = -1;
        EXPECT_EQ(list->get_count(&n), S_OK);
        for (LONG i = 0; i < n; ++i) {
            CComPtr<stelmar::gp_value> member;
            EXPECT_EQ(list->get_member(i, &member), S_OK);
            texts.push_back(text_of(member));
        }
        return texts;
    };
    EXPECT_EQ(members(read[0].value), (std::vector<std::string>{"a;b", "c", ""}));
    EXPECT_EQ(members(read[1].value), (std::vector<std::string>{"1", "2000000"}));
    EXPECT_TRUE(is_empty(read[2].value));
}

// Lets a reader that waits on a FIFO go on after a while, so that a reader
// opening it without looking at what it is fails the test instead of hanging.
class fifo_writer_after_a_while {
public:
    explicit fifo_writer_after_a_while(std::string fifo)
        : thread_([this, fifo = std::move(fifo)] {
              // The thread waits up to 60 seconds for done_. If the destructor sets it first, the
              // thread returns without touching the FIFO.
              std::unique_lock lock(mutex_);
              if (cv_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) return;
              // Opening the write end lets a reader that is blocked in open on the FIFO return.
              // With no reader, a non-blocking write open fails under POSIX, so fd stays negative
              // and nothing is closed.
              const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) close(fd);
          })
    {
    }
    ~fifo_writer_after_a_while()
    {
        {
            // done_ is set under the mutex, so the waiting thread cannot check the predicate
            // between the store and the notify and then miss the wake-up.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    // Members are built in the order they are declared, so the mutex, the condition variable and
    // done_ exist before this thread starts and uses them.
    std::thread thread_;
};

TEST_F(gp_environment, a_settings_path_that_is_not_a_regular_file_is_refused_at_once)
{
    std::filesystem::create_directory(path("folder.json"));
    ASSERT_EQ(mkfifo(path("fifo.json").c_str(), 0600), 0);
    const std::pair<const char*, const char*> cases[] = {{"folder.json", "is a folder, not a file"},
                                                         {"fifo.json", "is a FIFO, not a regular file"}};
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        setenv("TESS_HOST_ENVIRONMENT_FILE", path(name).c_str(), 1);
        // The guard is made for both cases, so even the folder case cannot hang on the FIFO. Its
        // destructor at the end of each pass ends the waiting thread.
        const fifo_writer_after_a_while guard(path("fifo.json"));
        std::vector<read_setting> read;
        EXPECT_EQ(settings(read), E_FAIL);
        // The whole error text is compared: the path, ": " and the reason, with nothing else.
        EXPECT_EQ(error_text(), path(name) + ": " + why);
    }
}

} // namespace
