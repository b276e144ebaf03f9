// Script tools that fork: parallel's children are copies of the R thread
// alone, without the application's thread that serves the host, so their
// guarded calls fail at once with a text of their own and the run ends.
// Every run is bounded by `timeout` (within CTest's own bound), so that a
// child waiting for the host thread fails the test instead of holding it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace forked_tool_tests {

constexpr const char* no_host_thread = "The host thread does not exist in this forked process";

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class forked_tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("forked_tool_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Runs the tool with GPString outputs a, b, ...; the exit status, -1 when
    // the guard ended it.
    int run(const std::string& tool, int outputs, std::string& out)
    {
        std::ofstream(folder_ / "tool.R") << tool;
        std::string command = std::string("timeout 60 '") + TESSELLON + "' run '" + (folder_ / "tool.R").string() + "'";
        for (int i = 0; i < outputs; ++i) command += std::string(" --out ") + char('a' + i) + ":GPString";
        command += " </dev/null >'" + (folder_ / "out").string() + "' 2>'" + (folder_ / "err").string() + "'";
        const int status = std::system(command.c_str());
        out = read_file(folder_ / "out");
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code == 124 ? -1 : code;
    }

    std::string store() const { return (folder_ / "made.gpkg" / "rows").string(); }

    std::filesystem::path folder_;
};

TEST_F(forked_tool, every_child_guarded_call_fails_with_the_text_and_the_run_ends)
{
    // The parent writes and reads a table; its children try the calls of
    // the table below, on the parent's object and on objects of their own.
    const std::string tool =
        "tool_exec <- function(params_in, params_out) {\n"
        "  .Call('tess_write', '" + store() + "', list(simplify = FALSE, shape_info = NULL,\n"
        "        data = data.frame(name = paste('row', 1:3)), coords = NULL, overwrite = FALSE))\n"
        "  d <- new('dataset'); .Call('dataset.create', d); .Call('dataset.open', d, '" + store() + "')\n"
        "  calls <- list(\n"
        "    function() .Call('table.select', d, 'name', list()),\n"
        "    function() { e <- new('dataset'); .Call('dataset.create', e); e },\n"
        "    function() .Call('tess_getEnv'))\n"
        "  texts <- lapply(calls, function(f) unlist(parallel::mclapply(1:4, function(i)\n"
        "    tryCatch({ f(); 'no error' }, error = conditionMessage), mc.cores = 2)))\n"
        "  c(list(paste(.Call('table.select', d, 'name', list())$name, collapse = ',')),\n"
        "    lapply(texts, paste, collapse = '|'))\n}\n";
    std::string out;
    ASSERT_EQ(run(tool, 4, out), 0) << out;
    const std::string failed = std::string(no_host_thread) + "|" + no_host_thread + "|" + no_host_thread + "|" +
                               no_host_thread;
    EXPECT_EQ(out, "a = row 1,row 2,row 3\nb = " + failed + "\nc = " + failed + "\nd = " + failed + "\n");
}

TEST_F(forked_tool, a_child_that_quits_ends_without_the_host_thread)
{
    // R's ending in process hands the exit to the host thread; a child has
    // none to hand it to.
    const std::string tool =
        "tool_exec <- function(params_in, params_out) {\n"
        "  jobs <- lapply(1:3, function(i) parallel::mcparallel(quit(save = 'no', status = 0)))\n"
        "  collected <- parallel::mccollect(jobs)\n"
        "  list(as.character(length(collected)))\n}\n";
    std::string out;
    ASSERT_EQ(run(tool, 1, out), 0) << out;
    EXPECT_EQ(out, "a = 3\n");
}

} // namespace forked_tool_tests
