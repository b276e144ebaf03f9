// Script tools run through the runner: what the host hears, which outputs
// are set, and what R keeps between runs.
#include "in_process_host.h"

#include "fixtures.h"
#include "portal_account.h"
#include "stelmar/map_layers.h"

#include <cstdlib>

namespace in_process_test {
namespace {

class tool_run : public in_process_session {
protected:
    // The host's messages in order: output as it is, others as <severity:text>.
    std::string transcript() const
    {
        std::string all;
        for (const auto& m : host_.messages)
            all += m.severity == 0 && m.text ? *m.text
                                             : "<" + std::to_string(m.severity) + ":" + m.text.value_or("null") + ">";
        return all;
    }

    void SetUp() override
    {
        in_process_session::SetUp();
        if (!HasFatalFailure()) start();
        host_.clear();
    }
};

TEST_F(tool_run, messages_arrive_in_order_and_results_set_outputs_by_position)
{
    tool_parameters_array two({{"n", false, "GPDouble", "2.5"}, {"number", true, "GPDouble", ""},
                               {"label", true, "GPString", ""}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) {\n"
                  "  warning('careful'); print(params_in$n)\n"
                  "  list(5, 'a', 'beyond the outputs')\n}",
                  two),
              0);
    EXPECT_EQ(two.text(1), "5");
    EXPECT_EQ(two.text(2), "a");
    // R's output comes in pieces; the marks and the warning come whole.
    EXPECT_EQ(transcript(), "<1:\n><2:careful>[1] 2.5\n<-1:null>");
    for (const auto& m : host_.messages) EXPECT_EQ(m.thread, GetCurrentThreadId());

    // A numeric vector gives no value for each of its elements; NULL sets
    // nothing and says nothing.
    const struct {
        const char* result;
        const char* first_output;
    } cases[] = {{"c(1, 2)", ""}, {"NULL", "7"}, {"invisible()", "7"}};
    for (const auto& c : cases) {
        host_.clear();
        tool_parameters_array outputs({{"a", true, "GPDouble", "7"}, {"b", true, "GPDouble", "8"}});
        EXPECT_EQ(run(std::string("tool_exec <- function(params_in, params_out) ") + c.result, outputs), 0);
        EXPECT_EQ(outputs.text(0), c.first_output) << c.result;
        EXPECT_TRUE(host_.text_of(2).empty()) << c.result;
    }

    // An output the host refuses is reported; the others are still set.
    host_.clear();
    tool_parameters_array refused({{"count", true, "GPLong", ""}, {"name", true, "GPString", ""}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) list('many', 'set')", refused), 0);
    EXPECT_EQ(host_.text_of(2), "failed to set output parameter[0]");
    EXPECT_EQ(refused.text(1), "set");
    EXPECT_EQ(host_.messages.back().text, "failed to set output parameter[0]");
}

TEST_F(tool_run, errors_reach_the_host_in_both_forms_and_a_syntax_error_runs_nothing)
{
    tool_parameters_array none({{"out", true, "GPString", "kept"}});
    // The message alone when the failing call is the script's evaluation,
    // else the function that failed before it.
    EXPECT_EQ(run("stop('plain')", none), 0);
    EXPECT_EQ(host_.text_of(1), "plain");
    host_.clear();
    EXPECT_EQ(run("helper <- function() stop('inner')\ntool_exec <- function(params_in, params_out) helper()", none), 0);
    EXPECT_EQ(host_.text_of(1), "Error in helper : inner");
    EXPECT_EQ(none.text(0), "kept");
    host_.clear();
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) {", none), 0);
    EXPECT_NE(host_.text_of(1).find("unexpected end of input"), std::string::npos) << host_.text_of(1);
}

TEST_F(tool_run, each_run_and_command_has_its_variable_only_while_it_runs)
{
    const std::string script = "tool_exec <- function(params_in, params_out)\n"
                               "  list(paste(sapply(c('.gptool0', '.gptool1', '.tess_cmd1', '.tess_cmd2'), exists),"
                               " collapse = ' '))";
    tool_parameters_array first({{"seen", true, "GPString", ""}});
    EXPECT_EQ(run(script, first), 0);
    EXPECT_EQ(first.text(0), "TRUE FALSE TRUE FALSE");
    tool_parameters_array second({{"seen", true, "GPString", ""}});
    EXPECT_EQ(run(script, second), 0);
    EXPECT_EQ(second.text(0), "FALSE TRUE FALSE TRUE");
    tool_parameters_array after({{"seen", true, "GPString", ""}});
    EXPECT_EQ(run(script, after), 0);
    EXPECT_EQ(after.text(0), "FALSE FALSE FALSE FALSE");
}

TEST_F(tool_run, routines_reach_the_host_and_a_good_call_keeps_the_last_error)
{
    scratch_folder data;
    const std::string store = data.file("sample.gpkg");
    fixtures::make_geopackage(store);
    CComPtr<stelmar::map_registration> map;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::open_map, nullptr, CLSCTX_INPROC_SERVER,
                               winc::iid_of<stelmar::map_registration>(), reinterpret_cast<void**>(&map)),
              S_OK);
    ASSERT_EQ(map->add_layer(CComBSTR(u"Wells"), stelmar::layer_kind::feature,
                             CComBSTR(utf16(store + "/points").c_str()), VARIANT_TRUE),
              S_OK);
    tool_parameters_array results({{"type", true, "GPString", ""}, {"workspace", true, "GPString", ""},
                                   {"error", true, "GPString", ""}, {"kept", true, "GPString", ""},
                                   {"line", true, "GPString", ""}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) {\n"
                  "  d <- new('dataset'); .Call('dataset.create', d); .Call('dataset.open', d, 'Wells')\n"
                  "  env <- .Call('tess_getEnv')\n"
                  "  e <- new('dataset'); .Call('dataset.create', e); .Call('dataset.open', e, '/no/such/store')\n"
                  "  err <- .tess_err\n"
                  "  .Call('tess_fromWkt2P4', 4326L)\n"
                  "  line <- readline('name? ')\n"
                  "  list(.Call('dataset.type', d), names(env)[1], err, as.character(identical(err, .tess_err)), line)\n}",
                  results),
              0);
    EXPECT_EQ(results.text(0), "FeatureClass");
    EXPECT_EQ(results.text(1), "workspace");
    EXPECT_FALSE(results.text(2).empty());
    EXPECT_EQ(results.text(3), "TRUE");
    // Input asked for by the tool's code is the end of input, and the run
    // goes on to its end.
    EXPECT_EQ(results.text(4), "");
    EXPECT_TRUE(host_.text_of(1).empty()) << host_.text_of(1);
}

// A creation that fails after the raster's own checks: the routine's text,
// then the library's, in one pending error, and the handle stays in place.
TEST_F(tool_run, a_failing_raster_create_leaves_its_text_and_the_librarys)
{
    scratch_folder data;
    const std::string existing = data.file("not_a_raster.tif", "text, no raster");
    tool_parameters_array results({{"result", true, "GPString", ""}, {"error", true, "GPString", ""},
                                   {"handle", true, "GPString", ""}, {"missing", true, "GPString", ""}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) {\n"
                  "  new_raster <- function(path, ...) {\n"
                  "    r <- new('raster')\n"
                  "    made <- .Call('raster.create', r, NULL, list(sr = 32611L, pixel_type = 9L, dim = c(2L, 3L),\n"
                  "                  cellsize_y = 1, cellsize_x = 1, origin_y = 0, origin_x = 0, path = path, ...))\n"
                  "    list(made = made, r = r)\n"
                  "  }\n"
                  "  first <- new_raster('" + existing + "', overwrite = TRUE)\n"
                  "  err <- .tess_err\n"
                  "  new_raster('/no/such/folder/x.tif')\n"
                  "  list(deparse(first$made), err, class(first$r@.ptr), .tess_err)\n}",
                  results),
              0);
    EXPECT_EQ(results.text(0), "NULL");
    // The host gives no reason for refusing to delete what is not a raster:
    // the library's part is empty.
    EXPECT_EQ(results.text(1),
              "failed to overwrite existing dataset. use tess.delete(path) or add overwrite=TRUE argument\n");
    EXPECT_EQ(results.text(2), "externalptr");
    EXPECT_EQ(results.text(3), "there is no workspace at /no/such/folder") << "no text of the routine's own";
}

// The portal is asked on the R thread, without the hand-off; a refusal is
// the pending error, which the next guarded call makes .tess_err.
TEST_F(tool_run, a_tool_signs_in_on_its_own_thread_and_a_refusal_becomes_the_last_error)
{
    const std::string url = "https://local.example/portal";
    const std::string other = "https://other.example/portal";
    const std::string config =
        scratch_.file("portals.json", "{\"active_url\": \"" + url + "\", \"portals\": [{\"url\": \"" + url +
                                          "\"}, {\"url\": \"" + other + "\"}]}");
    fixtures::add_portal_account(config, url, "ada", "Correct horse 1");
    ASSERT_EQ(setenv("TESS_HOST_PORTAL_FILE", config.c_str(), 1), 0);
    tool_parameters_array results({{"url", true, "GPString", ""}, {"refused", true, "GPString", ""},
                                   {"error", true, "GPString", ""}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) {\n"
                  "  status <- .Call('tess_portal', '" + url + "', 'ada', 'Correct horse 1', NULL)\n"
                  "  refused <- .Call('tess_portal', '" + other + "', 'ada', 'wrong', NULL)\n"
                  "  .Call('tess_fromWkt2P4', 4326L)\n"
                  "  list(status$url, as.character(is.null(refused)), .tess_err)\n}",
                  results),
              0);
    unsetenv("TESS_HOST_PORTAL_FILE");
    EXPECT_EQ(results.text(0), url);
    EXPECT_EQ(results.text(1), "TRUE");
    EXPECT_EQ(results.text(2), "Invalid user name or password.");
    EXPECT_TRUE(host_.text_of(1).empty()) << host_.text_of(1);
}

} // namespace
} // namespace in_process_test
