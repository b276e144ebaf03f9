// tess_delete and the spatial-reference text routines: which host operation
// each input reaches, and what comes back.
#include "routine_fixture.h"

#include "dispatch/call_dispatcher.h"
#include "r/absolute_path.h"

#include "winc/system.h"
#include "winc/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace tess::r::testing {
namespace {

// Each routine is bound once as a pointer for call<>. from_wkt is given numbers and text, and
// from_proj4 is given proj4 text.
constexpr auto remove = &routines::tess_delete;
constexpr auto from_wkt = &routines::tess_fromWkt2P4;
constexpr auto from_proj4 = &routines::tess_fromP42Wkt;

using utility_routines = dataset_routines;

TEST_F(utility_routines, delete_takes_a_path_made_absolute_and_answers_what_the_host_did)
{
    // NULL, a number, an empty string and an empty vector all give "missing path", and none of
    // them reaches the host.
    for (const char* path : {"NULL", "3", "''", "character(0)"})
        EXPECT_EQ(r_error_message([&] { call<remove>(eval_r(path)); }), "missing path") << path;
    EXPECT_TRUE(host_.deleted_paths.empty());

    // An absolute path reaches the host unchanged, and the host's result comes back as an R
    // logical.
    EXPECT_TRUE(r_equals(call<remove>(eval_r("'/data/old.gdb/roads'")), "TRUE"));
    EXPECT_EQ(host_.deleted_paths.back(), u"/data/old.gdb/roads");
    host_.delete_result = false;
    EXPECT_TRUE(r_equals(call<remove>(eval_r("'old.gpkg'")), "FALSE"));
    // A relative name is joined to the current directory with "/". The expected value is that
    // folder followed by "/old.gpkg", where n is the length GetCurrentDirectoryW wrote.
    char16_t folder[4096];
    const DWORD n = GetCurrentDirectoryW(4096, folder);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(host_.deleted_paths.back(), std::u16string(folder, n) + u"/old.gpkg");
}

// As rm refuses "." and "..": the working folder and every folder above it
// stay, however the path reaches them; folders beside or below it go.
TEST_F(utility_routines, delete_refuses_the_working_folder_and_the_folders_above_it)
{
    // here is the absolute working folder in UTF-8. The link "up" points two levels above it, so a
    // path through the link names a folder that holds the working folder. The pid in the name
    // gives each test process its own folder.
    const std::string here = winc::utf16_to_utf8(absolute_path(u"."));
    const std::filesystem::path links = std::filesystem::temp_directory_path() / ("tess-links-" + std::to_string(getpid()));
    std::filesystem::create_directories(links);
    std::filesystem::create_directory_symlink(std::filesystem::path(here).parent_path().parent_path(), links / "up");
    const std::string through_link = "'" + (links / "up").string() + "/'";

    // Each spelling resolves to the working folder or a folder above it: the dot forms, the parent
    // forms, getwd(), root with one or two slashes, and the link followed by a slash.
    for (const std::string& path : {std::string("'.'"), std::string("'..'"), std::string("'./'"),
                                    std::string("'sub/..'"), std::string("'../..'"), std::string("getwd()"),
                                    std::string("'/'"), std::string("'//'"), through_link}) {
        const std::optional<std::string> message = r_error_message([&] { call<remove>(eval_r(path)); });
        ASSERT_TRUE(message) << path;
        // rfind from position 0 tests that the message starts with the prefix.
        EXPECT_EQ(message->rfind("refusing to delete '", 0), 0u) << *message;
        EXPECT_NE(message->find("': it is the working folder or holds it"), std::string::npos) << *message;
    }
    EXPECT_TRUE(host_.deleted_paths.empty());

    // The link itself is not the folder it points to.
    for (const std::string& path : {std::string("'sub'"), std::string("'../beside'"),
                                    "'" + (links / "up").string() + "'"})
        EXPECT_TRUE(r_equals(call<remove>(eval_r(path)), "TRUE")) << path;
    // All three paths beside or below, and the bare link, reached the host.
    EXPECT_EQ(host_.deleted_paths.size(), 3u);
    // remove_all does not follow the symlink, so only the link folder and the link go, not the
    // folder it points to.
    std::filesystem::remove_all(links);
}

// A whole number becomes a wkid taken from the first element only, so c(32611, 1) asks for 32611.
// A factor counts by its integer code, so factor('a') asks for wkid 1. 4326.5 is not whole and
// asks nothing. Text loses trailing spaces but keeps a trailing tab, and only its first element is
// used.
TEST_F(utility_routines, whole_numbers_are_wkids_and_everything_else_is_text)
{
    const struct {
        const char* x;
        const char* call; // what the host is asked; empty: nothing
    } cases[] = {
        {"4326L", "wkid:4326"},
        {"c(32611, 1)", "wkid:32611"},
        {"factor('a')", "wkid:1"},
        {"4326.5", ""},
        {"integer(0)", ""},
        {"NULL", ""},
        {"TRUE", ""},
        {"'   '", ""},
        {"'GEOGCS[\"x\"]  '", "wkt:GEOGCS[\"x\"]"},
        {"c('PROJCS[\"y\"]\t', 'second')", "wkt:PROJCS[\"y\"]\t"},
    };
    for (const auto& c : cases) {
        host_.conversions.clear();
        SEXP result = call<from_wkt>(eval_r(c.x));
        // An empty call text means the host must not be asked at all.
        const std::vector<std::string> expected = *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
        EXPECT_EQ(host_.conversions, expected) << c.x;
        // Every conversion the host makes returns the fixture's proj4 text. When nothing is asked,
        // the result is an NA string.
        EXPECT_TRUE(r_equals(result, *c.call ? "'+proj=longlat +datum=WGS84 +no_defs'" : "NA_character_")) << c.x;
    }
}

TEST_F(utility_routines, proj4_text_becomes_wkt_and_a_failed_conversion_is_na)
{
    host_.conversion_result = "GEOGCS[\"WGS 84\"]";
    // The trailing spaces of "+proj=longlat  " are trimmed before the host sees it.
    EXPECT_TRUE(r_equals(call<from_proj4>(eval_r("'+proj=longlat  '")), "'GEOGCS[\"WGS 84\"]'"));
    EXPECT_EQ(host_.conversions, (std::vector<std::string>{"proj4:+proj=longlat"}));
    // A NULL, a logical NA, a blank text or a number gives NA without asking the host, so the
    // count stays at one.
    for (const char* x : {"NULL", "NA", "' '", "4326"}) EXPECT_TRUE(r_equals(call<from_proj4>(eval_r(x)), "NA_character_")) << x;
    EXPECT_EQ(host_.conversions.size(), 1u);

    // With no conversion result, a conversion that does reach the host still ends as NA, in both
    // directions.
    host_.conversion_result.clear();
    EXPECT_TRUE(r_equals(call<from_proj4>(eval_r("'+proj=nonsense'")), "NA_character_"));
    EXPECT_TRUE(r_equals(call<from_wkt>(eval_r("4326")), "NA_character_"));
}

// NA would be read as the text "NA" (a file of that name deleted, the name
// matched to a spatial reference), invalid bytes escaped, "bytes" an R error.
TEST_F(utility_routines, a_text_that_cannot_be_read_is_refused_before_the_host_is_asked)
{
    const struct {
        const char* x;
        const char* message;
    } texts[] = {
        {"NA_character_", "NA where a text is required"},
        {"c(NA, '+proj=longlat')", "NA where a text is required"},
        {"rawToChar(as.raw(c(0x62, 0xff, 0xfe)))", "a text that is not valid UTF-8"},
        {"x <- '\\u00e9'; Encoding(x) <- 'bytes'; x", "a string marked \"bytes\" where a text is required"},
    };
    // Each unreadable text is refused by all three routines. delete names "path", and the
    // conversions name "x".
    for (const auto& t : texts) {
        const std::string message = t.message;
        EXPECT_EQ(r_error_message([&] { call<remove>(eval_r(t.x)); }), message + ", argument: path") << t.x;
        EXPECT_EQ(r_error_message([&] { call<from_wkt>(eval_r(t.x)); }), message + ", argument: x") << t.x;
        EXPECT_EQ(r_error_message([&] { call<from_proj4>(eval_r(t.x)); }), message + ", argument: x") << t.x;
    }
    EXPECT_TRUE(host_.deleted_paths.empty());
    EXPECT_TRUE(host_.conversions.empty());

    // In process the routine gives its own failure result, and the text
    // waits for .tess_err.
    in_process = true;
    // With in_process set, the routine returns NA_character_ instead of raising. The message waits
    // in the dispatcher's pending_error.
    EXPECT_TRUE(r_equals(call<from_proj4>(eval_r("NA_character_")), "NA_character_"));
    in_process = false;
    std::string& pending = call_dispatcher::instance().pending_error;
    EXPECT_EQ(pending, "NA where a text is required, argument: x");
    // Clearing the pending text keeps it from being seen by a later call.
    pending.clear();
}

} // namespace
} // namespace tess::r::testing
