// The raster routines against a recording raster and host: the calls a block
// read or write makes, the creation's three sources and its arguments, the
// order of the property calls and their warnings, commit and save-as.
#include "routine_fixture.h"

#include "dispatch/call_dispatcher.h"
#include "routines/raster/pixel_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tess::r::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What one .outcome call left behind: the warning messages in the order raised, and the error
// message if evaluation stopped.
struct outcome {
    std::vector<std::string> warnings;
    std::optional<std::string> error;
};

// Registers the raster routines as R entry points through routine_thunk so tests can reach them
// with .Call. It also defines R helpers that capture warnings and errors and build creation
// arguments.
class raster_routines : public dataset_routines {
protected:
    void SetUp() override
    {
        dataset_routines::SetUp();
        define_entry(".raster_create", &routine_thunk<&routines::raster_create>::entry);
        define_entry(".raster_update", &routine_thunk<&routines::raster_update>::entry);
        define_entry(".fill", &routine_thunk<&routines::raster_fill_pixelblock>::entry);
        define_entry(".write", &routine_thunk<&routines::raster_write_pixelblock>::entry);
        define_entry(".save_as", &routine_thunk<&routines::raster_save_as>::entry);
        define_entry(".commit", &routine_thunk<&routines::raster_commit>::entry);
        // .outcome muffles each warning after collecting it, so evaluation goes on, and turns an
        // error into its message. The expression's value is stored globally in .value. In new_args
        // a NULL given value sets that element to NULL, and the vapply filter then drops it, so
        // NULL removes a base argument.
        eval_r(R"(
            .outcome <- function(expr) {
              warns <- character(); err <- NULL
              .value <<- tryCatch(withCallingHandlers(expr,
                           warning = function(w) { warns <<- c(warns, conditionMessage(w))
                                                   invokeRestart("muffleWarning") }),
                         error = function(e) { err <<- conditionMessage(e); NULL })
              list(warns, err)
            }
            new_args <- function(...) {
              base <- list(sr = 32611L, pixel_type = 9L, dim = c(10L, 20L), cellsize_y = 2, cellsize_x = 3,
                           origin_y = 200, origin_x = 100, path = "/data/new.tif")
              given <- list(...)
              base[names(given)] <- given
              as.pairlist(base[!vapply(base, is.null, NA)])
            }
        )");
    }
    void TearDown() override
    {
        // A raster still held by the host double for creation is destroyed here, and the flags and
        // pending error are reset before the base fixture tears down.
        if (host_.to_make) host_.to_make->destroy(1);
        in_process = false;
        call_dispatcher::instance().pending_error.clear();
        dataset_routines::TearDown();
    }

    // The R object `name` whose wrapper holds a new recording raster.
    static recording_raster& recorded(const std::string& name = "r")
    {
        // The wrapper takes ownership of the recording raster, so the returned reference lives as
        // long as the R object's wrapper keeps it.
        SEXP object = make(name);
        raster_wrapper* wrapper = nullptr;
        attach_raster_wrapper(object, &wrapper);
        auto* raster = new recording_raster(name);
        wrapper->raster.reset(raster);
        return *raster;
    }

    // Evaluates the code through .outcome, copies each warning and the first element of any error
    // message into an outcome, and leaves the value in .value.
    static outcome run(const std::string& code)
    {
        SEXP result = eval_r(".outcome(" + code + ")");
        outcome out;
        SEXP warnings = VECTOR_ELT(result, 0);
        for (R_xlen_t i = 0; i < XLENGTH(warnings); ++i) out.warnings.emplace_back(CHAR(STRING_ELT(warnings, i)));
        if (VECTOR_ELT(result, 1) != R_NilValue) out.error = CHAR(STRING_ELT(VECTOR_ELT(result, 1), 0));
        return out;
    }
    static SEXP value() { return eval_r(".value"); }
};

constexpr auto fill = &routines::raster_fill_pixelblock;
constexpr auto write = &routines::raster_write_pixelblock;
constexpr auto commit = &routines::raster_commit;
constexpr auto save_as = &routines::raster_save_as;
constexpr auto attribute_table = &routines::raster_attribute_table;

// Window c(5, 7, 600, 10) covers 600 rows from row 5, read as chunks of 256, 256 and 88 rows. Each
// chunk selection puts the 7 first and advances the 5 by 256. Bands 3 and 1 show as 2 and 0. Band
// 1 lands 6000 = 600 * 10 cells into px, and each chunk adds 256 * 10 = 2560, giving 0/6000,
// 2560/8560 and 5120/11120.
TEST_F(raster_routines, a_fill_reads_chunks_of_256_rows_for_each_band_into_its_place_in_px)
{
    recording_raster& raster = recorded();
    SEXP px = eval_r("px <- numeric(2 * 600 * 10)");
    raster.base = REAL(px);
    EXPECT_EQ(call<fill>(get("r"), px, eval_r("c(5L, 7L, 600L, 10L)"), eval_r("c(3L, 1L)")), px) << "px itself";
    EXPECT_THAT(raster.calls, ElementsAre("select 7 5 256 10", "read 0 2 8 256 10", "read 6000 0 8 256 10",
                                          "select 7 261 256 10", "read 2560 2 8 256 10", "read 8560 0 8 256 10",
                                          "select 7 517 88 10", "read 5120 2 8 88 10", "read 11120 0 8 88 10"));
}

TEST_F(raster_routines, a_fill_of_more_than_4_mib_releases_the_block_even_when_a_read_fails)
{
    // Worked cases: 1024 * 1024 doubles is 8 MiB and is released, while 512 * 1024 doubles is
    // exactly 4 MiB and is not. The integer vector fails its size check before any block exists. A
    // failed read on the 8 MiB block still ends in a release, and the 1 MiB raw block is never
    // released.
    const struct {
        const char* px;
        int rows;
        int failing_read;
        bool released;
    } cases[] = {
        {"numeric(1024 * 1024)", 1024, -1, true},   // 8 MiB
        {"numeric(512 * 1024)", 512, -1, false},    // exactly 4 MiB
        {"integer(1024 * 1024 + 1)", 1, -1, false}, // sized by its 4-byte values: wrong size first
        {"numeric(1024 * 1024)", 1024, 2, true},
        {"raw(1024 * 1024)", 1024, 0, false},
    };
    for (const auto& c : cases) {
        recording_raster& raster = recorded();
        raster.failing_read = c.failing_read;
        SEXP px = eval_r(std::string("px <- ") + c.px);
        raster.base = pixel_data(px);
        const std::string window = "c(0L, 0L, " + std::to_string(c.rows) + "L, 1024L)";
        const outcome o = run(".Call(.fill, r, px, " + window + ", 1L)");
        // A release is seen only as the raster's last recorded call.
        const bool released = !raster.calls.empty() && raster.calls.back() == "release";
        EXPECT_EQ(released, c.released) << c.px << " failing read " << c.failing_read;
        if (c.failing_read >= 0) {
            EXPECT_EQ(o.error, "failed to read pixel block") << c.px;
        }
    }
}

TEST_F(raster_routines, a_refused_block_selection_ends_the_fill_with_the_librarys_reason)
{
    recording_raster& raster = recorded();
    raster.select_result = false;
    host_.error_text = u"Raster Function is not Valid";
    // The host's error text becomes the R error when the raster refuses the selection.
    EXPECT_EQ(run(".Call(.fill, r, numeric(4), c(0L, 0L, 2L, 2L), 1L)").error, "Raster Function is not Valid");
    EXPECT_THAT(raster.calls, ElementsAre("select 0 0 2 2")) << "no read after a refused selection";
}

TEST_F(raster_routines, arguments_a_block_read_cannot_use_are_refused_before_the_raster_is_asked)
{
    recording_raster& raster = recorded();
    // Checks run in this order: px type, window shape and positive size, NA positions, bands,
    // array type, then size. An NA row or column count fails the size test. numeric(4) with two
    // bands needs 2 * 2 * 2 = 8 values.
    const struct {
        const char* px;
        const char* window;
        const char* bands;
        const char* message;
    } cases[] = {
        {"NULL", "c(0L, 0L, 2L, 2L)", "1L", "px is not a matrix"},
        {"numeric(4)", "c(0, 0, 2, 2)", "1L", "nrow > 0 && ncol > 0"},
        {"numeric(4)", "c(0L, 0L, 2L)", "1L", "nrow > 0 && ncol > 0"},
        {"numeric(4)", "c(0L, 0L, 0L, 2L)", "1L", "nrow > 0 && ncol > 0"},
        {"numeric(4)", "c(0L, 0L, 2L, NA)", "1L", "nrow > 0 && ncol > 0"},
        {"numeric(4)", "c(NA, 0L, 2L, 2L)", "1L", "NA where a window position is required"},
        {"numeric(4)", "c(0L, NA, 2L, 2L)", "1L", "NA where a window position is required"},
        {"numeric(4)", "c(0L, 0L, 2L, 2L)", "1", "incorrect bands"},
        {"numeric(4)", "c(0L, 0L, 2L, 2L)", "NA_integer_", "incorrect bands"},
        {"character(4)", "c(0L, 0L, 2L, 2L)", "1L", "array type is not 'raw' or 'int' or 'double'"},
        {"numeric(4)", "c(0L, 0L, 2L, 2L)", "1:2", "incorrect array size"},
        // 65536 x 65536 is 0 in 32 bits.
        {"numeric(0)", "c(0L, 0L, 65536L, 65536L)", "1L", "incorrect array size"},
    };
    for (const auto& c : cases) {
        const outcome o = run(std::string(".Call(.fill, r, ") + c.px + ", " + c.window + ", " + c.bands + ")");
        EXPECT_EQ(o.error, c.message) << c.px << " " << c.window << " " << c.bands;
    }
    EXPECT_THAT(raster.calls, IsEmpty());
}

TEST_F(raster_routines, a_write_needs_values_for_every_band_of_the_raster)
{
    recording_raster& raster = recorded();
    raster.bands = 3;
    SEXP px = eval_r("px <- numeric(3 * 4 * 5)");
    raster.base = REAL(px);
    // Three bands over a 4 x 5 window need 60 values, so 20 are refused; a write takes only int or
    // double.
    EXPECT_EQ(run(".Call(.write, r, numeric(4 * 5), c(1L, 2L, 4L, 5L))").error, "incorrect array size");
    EXPECT_EQ(run(".Call(.write, r, raw(3 * 4 * 5), c(1L, 2L, 4L, 5L))").error, "array type is not 'int' or 'double'");
    EXPECT_EQ(run(".Call(.write, r, px, c(1L, NA, 4L, 5L))").error, "NA where a window position is required");
    EXPECT_THAT(raster.calls, IsEmpty()) << "nothing written";

    EXPECT_TRUE(r_equals(call<write>(get("r"), px, eval_r("c(1L, 2L, 4L, 5L)")), "TRUE"));
    // Window c(1, 2, 4, 5) selects with 2 before 1, and the write passes px with 8, 4, 5 and the
    // same offsets in window order.
    EXPECT_THAT(raster.calls, ElementsAre("select 2 1 4 5", "write px 8 4 5 2 1"));

    raster.write_result = false;
    EXPECT_EQ(run(".Call(.write, r, px, c(1L, 2L, 4L, 5L))").error, "failed to write pixel block");
    host_.error_text = u"left by an earlier call";
    // A failed write reports the routine's own text even when the host holds text from an earlier
    // call.
    EXPECT_EQ(run(".Call(.write, r, px, c(1L, 2L, 4L, 5L))").error, "failed to write pixel block")
        << "no reason of this write";
    raster.bands = -1;
    // A raster that reports a negative band count fails the size check.
    EXPECT_EQ(run(".Call(.write, r, px, c(1L, 2L, 4L, 5L))").error, "incorrect array size")
        << "a raster that lists no bands";
}

TEST_F(raster_routines, a_new_raster_gets_its_band_count_from_a_dim_of_exactly_three_values)
{
    const struct {
        const char* dim;
        int bands;
    } cases[] = {{"c(10L, 20L)", 1}, {"c(10L, 20L, 3L)", 3}, {"c(10L, 20L, 3L, 1L)", 1}};
    for (const auto& c : cases) {
        host_.raster_calls.clear();
        host_.to_make = new recording_raster("made");
        make("r");
        const outcome o = run(std::string(".Call(.raster_create, r, NULL, new_args(dim = ") + c.dim + "))");
        EXPECT_FALSE(o.error) << *o.error;
        // Traced from new_args: the path, then origin x 100 and y 200, cell size x 3 and y 2, dim
        // 10 20, the band count, pixel type 9, compression -1 when none is given, then sr 32611.
        EXPECT_THAT(host_.raster_calls, ElementsAre("create /data/new.tif 100.0 200.0 3.000 2.000 10 20 " +
                                                    std::to_string(c.bands) + " 9 -1 32611"))
            << c.dim;
        // On success the routine's value is the R object's handle, and the wrapper now holds the
        // made raster.
        EXPECT_EQ(value(), handle_of(get("r")));
        EXPECT_NE(raster_wrapper_of(get("r"))->raster, nullptr);
    }
}

TEST_F(raster_routines, a_new_raster_reports_the_first_argument_it_cannot_use)
{
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"pairlist()", "missing argument: sr"},
        {"new_args(pixel_type = NULL)", "missing argument: pixel_type"},
        {"new_args(dim = c(10, 20))", "incorrect type, argument: dim"},
        {"new_args(dim = 10L)", "dim"},
        {"new_args(dim = c(10L, NA))", "dim"},
        {"new_args(origin_x = 'x')", "incorrect type, argument: origin_x"},
        {"new_args(path = '')", "path"},
        {"new_args(path = NA_character_)", "NA where a text is required, argument: path"},
    };
    for (const auto& c : cases) {
        make("r");
        EXPECT_EQ(run(std::string(".Call(.raster_create, r, NULL, ") + c.args + ")").error, c.message) << c.args;
        // A failed creation keeps the R object's wrapper but leaves its raster empty.
        raster_wrapper* wrapper = raster_wrapper_of(get("r"));
        ASSERT_NE(wrapper, nullptr) << "the handle stays";
        EXPECT_EQ(wrapper->raster, nullptr);
    }
    EXPECT_THAT(host_.raster_calls, IsEmpty());
}

TEST_F(raster_routines, an_existing_target_is_kept_unless_overwrite_is_asked_for)
{
    host_.existing = {u"/data/new.tif"};
    make("r");
    EXPECT_EQ(run(".Call(.raster_create, r, NULL, new_args())").error, "dataset already exists");
    EXPECT_THAT(host_.deleted_paths, IsEmpty());

    host_.delete_result = false;
    EXPECT_EQ(run(".Call(.raster_create, r, NULL, new_args(overwrite = TRUE))").error,
              "failed to overwrite existing dataset. use tess.delete(path) or add overwrite=TRUE argument");
    EXPECT_THAT(host_.raster_calls, IsEmpty());

    host_.delete_result = true;
    host_.to_make = new recording_raster("made");
    EXPECT_FALSE(run(".Call(.raster_create, r, NULL, new_args(overwrite = TRUE, compression_type = 2L))").error);
    // The path appears twice: the refused delete attempt and the one that succeeded.
    // compression_type 2 replaces the -1 in the create record.
    EXPECT_THAT(host_.deleted_paths, ElementsAre(u"/data/new.tif", u"/data/new.tif"));
    EXPECT_THAT(host_.raster_calls, ElementsAre("create /data/new.tif 100.0 200.0 3.000 2.000 10 20 1 9 2 32611"));
}

TEST_F(raster_routines, a_host_that_makes_no_raster_fails_with_its_own_text)
{
    make("r");
    host_.error_text = u"cannot create raster: no such folder";
    // With no raster to make, the host's own text becomes the error.
    EXPECT_EQ(run(".Call(.raster_create, r, NULL, new_args())").error, "cannot create raster: no such folder");

    // In process the routine's text and the library's reach R together.
    in_process = true;
    host_.error_text = u"the library's text";
    // In process the routine answers NULL and puts its message and the host's text, joined by a
    // newline, in the pending error.
    EXPECT_EQ(routines::raster_create(get("r"), R_NilValue, eval_r("args <- new_args(path = '')")), R_NilValue);
    EXPECT_EQ(call_dispatcher::instance().pending_error, "path\nthe library's text");
}

TEST_F(raster_routines, a_raster_source_is_cloned_and_shares_its_committed_dataset)
{
    recording_raster& original = recorded("source");
    SEXP source = get("source");
    raster_wrapper_of(source)->committed = share_dataset(new fake_dataset("committed"));
    make("r");
    eval_r("alias <- source");
    EXPECT_FALSE(run(".Call(.raster_create, r, source, pairlist())").error);
    // The clone shares the source's committed dataset pointer, and the source raster is cloned
    // once.
    EXPECT_EQ(raster_wrapper_of(get("r"))->committed, raster_wrapper_of(source)->committed);
    EXPECT_NE(raster_wrapper_of(get("r"))->raster, nullptr);
    EXPECT_THAT(original.calls, ElementsAre("clone"));

    // The source may be the object itself.
    recorded("self");
    // Using the object itself as source works, and the clone it made is not destroyed.
    EXPECT_FALSE(run(".Call(.raster_create, self, self, pairlist())").error);
    EXPECT_NE(raster_wrapper_of(get("self"))->raster, nullptr);
    EXPECT_EQ(destroyed("self clone"), 0);

    // A raster handle that was released is no source, and no dataset either.
    routines::object_release_internals(source);
    // Never an empty reason.
    EXPECT_EQ(run(".Call(.raster_create, r, alias, pairlist(bands = 1L))").error, "the raster cannot be created");
    // After the release, the alias gives the generic creation error and the host is never asked.
    EXPECT_THAT(host_.raster_calls, IsEmpty());
}

TEST_F(raster_routines, a_dataset_source_opens_the_bands_it_is_given)
{
    SEXP ds = opened("ds", "dataset");
    make("r");
    // A dataset source needs bands as an integer vector; a double is refused by type.
    EXPECT_EQ(run(".Call(.raster_create, r, ds, pairlist())").error, "missing argument : bands");
    EXPECT_EQ(run(".Call(.raster_create, r, ds, pairlist(bands = 1))").error, "incorrect type, argument : bands");
    host_.to_make = new recording_raster("opened");
    EXPECT_FALSE(run(".Call(.raster_create, r, ds, pairlist(bands = c(3L, 1L)))").error);
    // Bands are opened in the order given, and the new wrapper's committed dataset is the source's
    // dataset.
    EXPECT_THAT(host_.raster_calls, ElementsAre("open 3 1"));
    EXPECT_EQ(raster_wrapper_of(get("r"))->committed, dataset_wrapper_of(ds)->dataset);
    // A plain number is neither a raster nor a dataset handle.
    EXPECT_EQ(run(".Call(.raster_create, r, 42, pairlist(bands = 1L))").error, "the raster cannot be created")
        << "no dataset handle";
}

TEST_F(raster_routines, properties_go_sr_extent_colormap_then_by_name_and_refusals_are_warnings)
{
    recording_raster& raster = recorded();
    // The raster refuses alpha and sr, which become warnings in the order they are applied, while
    // the update carries on.
    raster.refused = {"alpha", "sr"};
    const outcome o = run(".Call(.raster_update, r, pairlist(zeta = 1, sr = 4326L, alpha = 'x', "
                          "colormap = as.raw(1:7), extent = c(1, 2, 3, 4), skipped = sum, "
                          "mosaic = list(method = 'ByAttribute', OrderField = 'ItemOrder', OrderValue = 1)))");
    EXPECT_FALSE(o.error);
    // sr, extent and colormap come first, then the rest sorted by name; the function-valued
    // skipped is never applied. The block is released last.
    EXPECT_THAT(raster.calls, ElementsAre("set_sr 4326", "update extent", "update colormap", "update alpha",
                                          "update mosaic list", "update zeta", "release"))
        << "the kept block holds cells read under the old settings";
    EXPECT_THAT(o.warnings, ElementsAre("incorrect parameter: sr", "incorrect parameter: alpha"));
    // Bytes 1..7 pack three per colour, lowest byte first: 1, 2, 3 gives 0x030201 and 4, 5, 6
    // gives 0x060504; the seventh byte is unused.
    EXPECT_THAT(raster.colormap, ElementsAre(0x030201, 0x060504)) << "7 bytes: two colours";
    EXPECT_THAT(raster.extent, ElementsAre(1, 2, 3, 4));
    // The accepted zeta update was last, so the value is TRUE.
    EXPECT_TRUE(r_equals(value(), "TRUE")) << "the last call decides";

    raster.calls.clear();
    const struct {
        const char* args;
        const char* result;
    } results[] = {
        {"pairlist()", "TRUE"},
        {"pairlist(extent = c(1, 2, 3))", "FALSE"},
        {"pairlist(colormap = as.raw(1:2), extent = 'x')", "FALSE"},
        {"pairlist(zeta = 1, alpha = 2)", "TRUE"},
        {"pairlist(alpha = 2)", "FALSE"},
    };
    for (const auto& r : results) {
        const outcome each = run(std::string(".Call(.raster_update, r, ") + r.args + ")");
        EXPECT_TRUE(r_equals(value(), r.result)) << r.args;
        EXPECT_EQ(each.warnings.size(), std::string(r.args).find("alpha") != std::string::npos ? 1u : 0u) << r.args;
    }
    // Every update ends with a release, including those that applied nothing.
    EXPECT_THAT(raster.calls, ElementsAre("release", "release", "release", "update alpha", "update zeta", "release",
                                          "update alpha", "release"));
}

TEST_F(raster_routines, creation_applies_what_its_source_did_not_read_and_still_succeeds_on_a_refusal)
{
    auto* made = new recording_raster("made");
    made->refused = {"bogus"};
    host_.to_make = made;
    make("r");
    const outcome o = run(".Call(.raster_create, r, NULL, new_args(nodata_value = -1, bogus = 1, overwrite = FALSE))");
    EXPECT_FALSE(o.error);
    // Arguments the creation itself did not use are applied by name, bogus before nodata_value;
    // overwrite is not among them.
    EXPECT_THAT(made->calls, ElementsAre("update bogus", "update nodata_value"));
    // A refused leftover only warns, and the creation still succeeds.
    EXPECT_THAT(o.warnings, ElementsAre("incorrect parameter: bogus"));
}

TEST_F(raster_routines, commit_takes_a_text_option_replaces_the_committed_dataset_and_answers_null)
{
    recording_raster& raster = recorded();
    raster.committed = [] { return new fake_dataset("committed"); };
    // Options that are not non-empty text answer NULL without reaching the raster.
    for (const char* options : {"NULL", "character(0)", "1"})
        EXPECT_EQ(call<commit>(get("r"), eval_r(options)), R_NilValue);
    EXPECT_THAT(raster.calls, IsEmpty());

    EXPECT_EQ(run(".Call(.commit, r, NA_character_)").error, "NA where a text is required, argument: options");
    // Only the first option is passed on.
    EXPECT_EQ(call<commit>(get("r"), eval_r("c('build-stats', 'ignored')")), R_NilValue);
    EXPECT_EQ(call<commit>(get("r"), eval_r("'build-pyramid'")), R_NilValue);
    EXPECT_THAT(raster.calls, ElementsAre("commit build-stats", "commit build-pyramid"));
    // The second commit's dataset replaced the first, which was destroyed once.
    EXPECT_EQ(destroyed("committed"), 1) << "the first commit's dataset is replaced";
    // From here the raster makes no dataset on commit, so the wrapper keeps the one it has.
    raster.committed = nullptr;
    EXPECT_EQ(call<commit>(get("r"), eval_r("'build-stats'")), R_NilValue);
    EXPECT_NE(raster_wrapper_of(get("r"))->committed, nullptr) << "a failed commit keeps the last dataset";
}

TEST_F(raster_routines, save_as_needs_a_path_and_keeps_an_existing_dataset_unless_overwritten)
{
    recording_raster& raster = recorded();
    // NULL, a number, an empty string and an empty vector all count as no path.
    for (const char* path : {"NULL", "1", "''", "character(0)"})
        EXPECT_EQ(run(std::string(".Call(.save_as, r, ") + path + ", FALSE)").error, "missing path") << path;
    host_.existing = {u"/data/copy.img"};
    // A NULL overwrite keeps the existing dataset.
    EXPECT_EQ(run(".Call(.save_as, r, '/data/copy.img', NULL)").error, "dataset already exists");
    // The path is normalised before the check, so '/data/./x/../copy.img' matches
    // '/data/copy.img', which is deleted and then saved to.
    EXPECT_TRUE(r_equals(call<save_as>(get("r"), eval_r("'/data/./x/../copy.img'"), eval_r("TRUE")), "TRUE"));
    EXPECT_THAT(host_.deleted_paths, ElementsAre(u"/data/copy.img"));
    raster.save_result = false;
    EXPECT_EQ(run(".Call(.save_as, r, '/data/b.tif', FALSE)").error, "save_as() failed");
    // The failed save is still recorded as a call.
    EXPECT_THAT(raster.calls, ElementsAre("save_as /data/copy.img", "save_as /data/b.tif"));
}

TEST_F(raster_routines, an_overwrite_deletes_only_a_raster_dataset_that_the_saved_raster_does_not_read)
{
    recording_raster& raster = recorded();
    // The raster reads its own.tif directly and tile.tif as a mosaic member.
    raster.sources = {{u"/data/own.tif", raster_source_role::own_source},
                      {u"/data/tile.tif", raster_source_role::mosaic_member}};
    host_.existing = {u"/data/store.gdb", u"/data/own.tif", u"/data/tile.tif", u"/data/other.tif"};
    const struct {
        const char* path;
        const char* type; // what open_dataset finds there
        const char* error;
    } cases[] = {
        {"/data/store.gdb", "Container", "'/data/store.gdb' is a Container, not a raster dataset: nothing was deleted"},
        {"/data/own.tif", "RasterDataset", "'/data/own.tif' is the raster's own source: nothing was deleted"},
        {"/data/tile.tif", "RasterDataset",
         "'/data/tile.tif' is a member of the mosaic the raster reads: nothing was deleted"},
        {"/data/other.tif", "", "'/data/other.tif' is of a kind the host does not tell: nothing was deleted"},
    };
    for (const auto& c : cases) {
        auto* found = new recording_dataset("found");
        found->type = c.type;
        host_.to_open = found;
        EXPECT_EQ(run(std::string(".Call(.save_as, r, '") + c.path + "', TRUE)").error, c.error) << c.path;
    }
    EXPECT_THAT(host_.deleted_paths, IsEmpty());
    EXPECT_THAT(raster.calls, IsEmpty());

    auto* found = new recording_dataset("found");
    found->type = "RasterDataset";
    host_.to_open = found;
    // A raster dataset the raster does not read is deleted, then saved to.
    EXPECT_TRUE(r_equals(call<save_as>(get("r"), eval_r("'/data/other.tif'"), eval_r("TRUE")), "TRUE"));
    EXPECT_THAT(host_.deleted_paths, ElementsAre(u"/data/other.tif"));
    EXPECT_THAT(raster.calls, ElementsAre("save_as /data/other.tif"));
}

TEST_F(raster_routines, a_new_raster_checks_what_the_host_would_refuse_before_an_overwrite_deletes)
{
    host_.existing = {u"/data/new.tif"};
    // Each value the host would refuse is reported by name before the overwrite deletes: pixel
    // type outside the range, a non-positive or NaN cell size, or a non-finite or NA origin.
    const char* const cases[][2] = {
        {"pixel_type = 15L", "pixel_type"}, {"pixel_type = -1L", "pixel_type"}, {"cellsize_x = 0", "cellsize_x"},
        {"cellsize_y = -2", "cellsize_y"},  {"cellsize_y = NaN", "cellsize_y"}, {"origin_x = Inf", "origin_x"},
        {"origin_y = NA_real_", "origin_y"},
    };
    for (const auto& c : cases) {
        make("r");
        EXPECT_EQ(run(std::string(".Call(.raster_create, r, NULL, new_args(overwrite = TRUE, ") + c[0] + "))").error,
                  c[1])
            << c[0];
    }
    EXPECT_THAT(host_.deleted_paths, IsEmpty());
    EXPECT_THAT(host_.raster_calls, IsEmpty());
    // A container at the path is kept as well.
    auto* found = new recording_dataset("found");
    found->type = "Container";
    host_.to_open = found;
    make("r");
    // The overwrite during creation also refuses to delete a Container, with the same message as
    // save_as.
    EXPECT_EQ(run(".Call(.raster_create, r, NULL, new_args(overwrite = TRUE))").error,
              "'/data/new.tif' is a Container, not a raster dataset: nothing was deleted");
    EXPECT_THAT(host_.deleted_paths, IsEmpty());
}

TEST_F(raster_routines, a_raster_without_an_attribute_table_reports_the_library_text_or_com_error)
{
    recorded();
    // With no host text the error is "COM error"; otherwise it is the host's text.
    EXPECT_EQ(r_error_message([&] { call<attribute_table>(get("r")); }), "COM error");
    host_.error_text = u"no table";
    EXPECT_EQ(r_error_message([&] { call<attribute_table>(get("r")); }), "no table");
}

TEST_F(raster_routines, a_raster_handle_without_a_raster_answers_null_and_calls_nothing)
{
    SEXP r = make("r");
    // A wrapper is attached but never given a raster, so every routine below answers NULL and the
    // raster is never called.
    attach_raster_wrapper(r, nullptr);
    for (SEXP result : {call<fill>(r, eval_r("numeric(1)"), eval_r("c(0L, 0L, 1L, 1L)"), eval_r("1L")),
                        call<write>(r, eval_r("numeric(1)"), eval_r("c(0L, 0L, 1L, 1L)")),
                        call<commit>(r, eval_r("'build-stats'")), call<save_as>(r, eval_r("'x.tif'"), eval_r("TRUE")),
                        call<attribute_table>(r), call<&routines::raster_update>(r, eval_r("pairlist(a = 1)")),
                        call<&routines::raster_sr>(r), call<&routines::raster_rasterinfo>(r)})
        EXPECT_EQ(result, R_NilValue);
}

} // namespace
} // namespace tess::r::testing
