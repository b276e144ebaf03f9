/*
 * Checks four small helpers: parse_sr_argument, which reads a wkid or a text out of an R value;
 * absolute_path_with and lexically_normal for paths; read_truncating_text for readers that cut
 * their output short; and posixct_to_ole_date. The directory is supplied through text_reader
 * lambdas that follow the Windows buffer rules, so each test picks the folder and can count the
 * reads. Only the_process_directory calls the real GetCurrentDirectoryW.
 */
#include "r/absolute_path.h"
#include "r/posixct_date.h"
#include "r_expect.h"
#include "r/sr_argument.h"
#include "r/win_text_buffer.h"

#include "winc/system.h"
#include "winc/text.h"

#include <cmath>
#include <cstring>

namespace tess::r::testing {
namespace {

class sr_argument_test : public embedded_r_test {};

TEST_F(sr_argument_test, wkid_text_or_list)
{
    // A wkid of 0 and an empty text are what parse_sr_argument gives when the value yields
    // neither.
    struct sr_case {
        const char* code;
        int32_t wkid;
        std::u16string text;
    };
    // An integer, or an integral double, gives a wkid, and 2.5 gives nothing. A string gives text
    // with its single quotes turned into double quotes. In a list, a wkid is kept and the text
    // dropped, and an NA wkid falls back to the text. Two texts keep the first one. A
    // three-element list, a logical and NULL give nothing.
    const sr_case cases[] = {
        {"4326L", 4326, u""},
        {"3857", 3857, u""},
        {"2.5", 0, u""},
        {"integer(0)", 0, u""},
        {"\"GEOGCS['WGS 84']\"", 0, u"GEOGCS[\"WGS 84\"]"},
        {"list('PROJCS[\"x\"]', 26911L)", 26911, u""},
        {"list('PROJCS[\"x\"]', NA)", 0, u"PROJCS[\"x\"]"},
        {"list(4326L, 'second text is dropped')", 4326, u""},
        {"list('first', 'second')", 0, u"first"},
        {"list(1, 2, 3)", 0, u""},
        {"TRUE", 0, u""},
        {"NULL", 0, u""},
    };
    for (const sr_case& c : cases) {
        protect_counter protect;
        const sr_spec sr = parse_sr_argument(protect.protect(eval_r(c.code)));
        EXPECT_EQ(sr.wkid, c.wkid) << c.code;
        EXPECT_TRUE(sr.text == c.text) << c.code;
    }
}

// A GetCurrentDirectoryW with the Windows buffer rules over a given folder.
text_reader directory_reader(const std::u16string& folder, int* calls = nullptr)
{
    // The lambda copies the folder only when the buffer holds it and its terminator, and then
    // returns the length without the terminator. Otherwise it returns the size needed. For "/work"
    // with a size of 5 it returns 6 and copies nothing.
    return [folder, calls](char16_t* buffer, DWORD size) -> DWORD {
        if (calls) ++*calls;
        if (folder.size() + 1 > size) return static_cast<DWORD>(folder.size() + 1);
        std::memcpy(buffer, folder.c_str(), (folder.size() + 1) * sizeof(char16_t));
        return static_cast<DWORD>(folder.size());
    };
}

TEST(absolute_path_test, relative_paths_join_the_current_directory)
{
    // A root or trailing-slash folder adds no second slash. Absolute paths and // paths ignore the
    // folder.
    EXPECT_TRUE(absolute_path_with(u"data/a.gdb", directory_reader(u"/work")) == u"/work/data/a.gdb");
    EXPECT_TRUE(absolute_path_with(u"a.gpkg", directory_reader(u"/")) == u"/a.gpkg");
    EXPECT_TRUE(absolute_path_with(u"./x/../y", directory_reader(u"/w/")) == u"/w/y");
    EXPECT_TRUE(absolute_path_with(u"/abs/t.gdb", directory_reader(u"/work")) == u"/abs/t.gdb");
    EXPECT_TRUE(absolute_path_with(u"//server/share/t", directory_reader(u"/work")) == u"//server/share/t");
}

// What a container classification reads must be the path's own elements:
// "../r.gpkg/t" is r.gpkg beside the working folder, not a folder named "..".
TEST(absolute_path_test, paths_are_normalised_lexically)
{
    // ".." stops at the root, and "." or a trailing slash leaves a trailing slash. Runs of slashes
    // collapse, except that a leading // is kept as a server prefix; three slashes become one.
    const struct {
        const char16_t* path;
        const char16_t* cwd;
        const char16_t* absolute;
    } cases[] = {
        {u"../r.gpkg/t", u"/work/w", u"/work/r.gpkg/t"},
        {u"/d/a.gpkg/../b.gpkg/t", u"/work", u"/d/b.gpkg/t"},
        {u"x//y///t", u"/work", u"/work/x/y/t"},
        {u".", u"/work/w", u"/work/w/"},
        {u"..", u"/work/w", u"/work/"},
        {u"../../../..", u"/work/w", u"/"},
        {u"/..", u"/work", u"/"},
        {u"out.gpkg/", u"/work", u"/work/out.gpkg/"},
        {u"a/./b/.", u"/work", u"/work/a/b/"},
        {u"//server/share/../t", u"/work", u"//server/t"},
        {u"///x", u"/work", u"/x"},
    };
    // The paths are compared as UTF-8 so that a failure prints readable text.
    for (const auto& c : cases)
        EXPECT_EQ(winc::utf16_to_utf8(absolute_path_with(c.path, directory_reader(c.cwd))), winc::utf16_to_utf8(c.absolute))
            << winc::utf16_to_utf8(c.path);
    // Without a working folder a relative path stays relative.
    EXPECT_TRUE(lexically_normal(u"a/../../b") == u"../b");
    EXPECT_TRUE(lexically_normal(u"a/..") == u".");
}

TEST(absolute_path_test, a_long_current_directory_is_read_in_full)
{
    // The folder is 300 characters long. The first read reports the size it needs, and a second
    // read with a larger buffer returns it in full, which is why calls ends at 2.
    const std::u16string deep = u"/" + std::u16string(299, u'd');
    int calls = 0;
    EXPECT_TRUE(absolute_path_with(u"t.gdb", directory_reader(deep, &calls)) == deep + u"/t.gdb");
    EXPECT_EQ(calls, 2);
}

TEST(absolute_path_test, an_unreadable_directory_leaves_the_path)
{
    // A reader that returns 0 leaves the path unchanged.
    EXPECT_TRUE(absolute_path_with(u"t.gdb", [](char16_t*, DWORD) -> DWORD { return 0; }) == u"t.gdb");
    // A directory that keeps growing is given up on, never read in part.
    DWORD needed = 300;
    // This reader doubles the size it asks for on every call, so the helper gives up and returns
    // the path unchanged.
    EXPECT_TRUE(absolute_path_with(u"t.gdb", [&needed](char16_t*, DWORD) { return needed *= 2; }) == u"t.gdb");
}

TEST(absolute_path_test, the_process_directory)
{
    char16_t buffer[4096];
    // The test reads the real working folder. If that folder is the root, no second slash is
    // expected.
    const DWORD n = GetCurrentDirectoryW(4096, buffer);
    ASSERT_GT(n, 0u);
    const std::u16string cwd(buffer, n);
    EXPECT_TRUE(absolute_path(u"rel") == (cwd == u"/" ? u"/rel" : cwd + u"/rel"));
}

TEST(module_path_test, a_truncated_module_path_is_read_again_never_used)
{
    // GetModuleFileNameW's rules: cut to size - 1, result size.
    const std::u16string path = u"/" + std::u16string(400, u'p') + u"/nimbrel_nuvex.so";
    int calls = 0;
    // The lambda imitates GetModuleFileNameW. It copies at most size - 1 characters plus a
    // terminator, and returns size when it truncates. A path of more than 400 characters is
    // therefore read a second time with a larger buffer.
    const auto reader = [&](char16_t* buffer, DWORD size) -> DWORD {
        ++calls;
        const size_t n = std::min<size_t>(path.size(), size - 1);
        std::memcpy(buffer, path.data(), n * sizeof(char16_t));
        buffer[n] = 0;
        return n == path.size() ? static_cast<DWORD>(n) : size;
    };
    const auto full = read_truncating_text(reader);
    ASSERT_TRUE(full.has_value());
    EXPECT_TRUE(*full == path);
    EXPECT_EQ(calls, 2);
    // A reader that always truncates, and a reader that fails, both give no value rather than cut
    // text.
    EXPECT_FALSE(read_truncating_text([](char16_t*, DWORD size) { return size; }).has_value());
    EXPECT_FALSE(read_truncating_text([](char16_t*, DWORD) -> DWORD { return 0; }).has_value());
}

class posixct_date_test : public embedded_r_test {};

TEST_F(posixct_date_test, ole_dates)
{
    // OLE dates count days from 1899-12-30, on which scale the Unix epoch is day 25569. 86400
    // seconds is one day and 43200 seconds is half a day.
    EXPECT_EQ(posixct_to_ole_date(0), 25569.0);
    EXPECT_EQ(posixct_to_ole_date(86400), 25570.0);
    EXPECT_EQ(posixct_to_ole_date(43200), 25569.5);
    // 1899-12-29 06:00 UTC: a whole day back, the time of day still positive.
    EXPECT_DOUBLE_EQ(posixct_to_ole_date(-2209226400.0), -1.25);
    // 1899-12-30 00:00, the OLE epoch, and one second after the last plain one.
    EXPECT_DOUBLE_EQ(posixct_to_ole_date(-2209161600.0), 0.0);
    // -2209161600 + 86401 = -2209075199, which is one day and one second after the OLE epoch.
    EXPECT_NEAR(posixct_to_ole_date(-2209075199.0), 1.0 + 1.0 / 86400, 1e-9);
    // R's NA_real_ stays NA rather than becoming a plain NaN, and a plain NaN stays NaN.
    EXPECT_TRUE(R_IsNA(posixct_to_ole_date(R_NaReal)));
    EXPECT_TRUE(std::isnan(posixct_to_ole_date(std::nan(""))));
}

} // namespace
} // namespace tess::r::testing
