// The application as a user runs it: a console transcript and script tools
// with their outputs, progress lines and exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the built application through the shell, with stdin from a file and stdout and stderr sent
// to files, and compares the status and both streams exactly. SetUp and TearDown make and remove a
// folder per process, and file writes content there. The tests cover the console, run with inline
// parameters and with a tool file, and GPLong outputs.
struct outcome {
    int status;
    std::string out;
    std::string err;
};

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class tessellon : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("tessellon_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string file(const std::string& name, const std::string& content)
    {
        std::ofstream(folder_ / name) << content;
        return (folder_ / name).string();
    }

    outcome run(const std::string& arguments, const std::string& input = "")
    {
        // The stdin file is rewritten on each run, so an empty input gives an empty file and the
        // command reads end of input at once.
        const std::string command = std::string("'") + TESSELLON + "' " + arguments + " <'" +
                                    file("stdin", input) + "' >'" + (folder_ / "out").string() + "' 2>'" +
                                    (folder_ / "err").string() + "'";
        const int status = std::system(command.c_str());
        // A signal death gives -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(folder_ / "out"), read_file(folder_ / "err")};
    }

    std::filesystem::path folder_;
};

TEST_F(tessellon, the_console_prints_values_errors_and_joins_incomplete_lines)
{
    const outcome o = run("console", "1 + 1\nx <- c(3,\n4)\nx * 2\nstop('boom')\nq(status = 4)\nNot reached\n");
    EXPECT_EQ(o.status, 4);
    // A "> " is printed before each line is read and "+ " while an expression is incomplete. So "x
    // <- c(3," shows "> + " and then the assignment prints nothing. The error goes to stderr
    // alone, and q ends the run before "Not reached" is read.
    EXPECT_EQ(o.out, "> [1] 2\n> + > [1] 6 8\n> > ");
    EXPECT_EQ(o.err, "boom\n");
}

TEST_F(tessellon, run_prints_outputs_and_progress_and_exits_by_what_happened)
{
    const std::string script = file("double.R",
                                    "tool_exec <- function(params_in, params_out) {\n"
                                    "  .Call('tess_progress_label', 'doubling'); .Call('tess_progress_pos', 50L)\n"
                                    "  if (params_in$n < 0) stop('negative')\n"
                                    "  cat('n is', params_in$n, '\\n'); list(params_in$n * 2, 'done')\n}\n");
    // Inputs are name:type=value and outputs are name:type; plain progress writes its lines to
    // stderr.
    outcome o = run("run '" + script + "' --in n:GPDouble=21 --out twice:GPDouble --out note:GPString --progress plain");
    EXPECT_EQ(o.status, 0);
    // The tool's own cat output comes first, then each output as "name = text" in the order given.
    EXPECT_EQ(o.out, "n is 21 \ntwice = 42\nnote = done\n");
    EXPECT_EQ(o.err, "progress: doubling\nprogress 50%\n");

    // The same tool from a tool file, with an error.
    const std::string tool = file("double.tool", "double.R\n--in n:GPDouble=-1\n--out twice:GPDouble\n");
    // The tool file names the script on its first line and gives the arguments on the later lines;
    // --progress none leaves stderr to the error alone.
    o = run("run '" + tool + "' --progress none");
    EXPECT_EQ(o.status, 1);
    // An output left unset by a failed tool prints with empty text.
    EXPECT_EQ(o.out, "twice = \n");
    EXPECT_EQ(o.err, "Error in tool_exec : negative\n");

    // A --package folder that holds no package gives status 2.
    o = run("run '" + script + "' --package '" + folder_.string() + "'");
    EXPECT_EQ(o.status, 2);
}

// A GPLong output's text is its decimal digits, as R handed the number over.
TEST_F(tessellon, run_prints_long_outputs_in_decimal_digits)
{
    const std::string script =
        file("longs.R", "tool_exec <- function(params_in, params_out) list(100000L, params_in$n, 2e6)\n");
    // 2147483647 is the largest 32-bit integer, and 2e6 is a double in R, yet it prints as
    // 2000000.
    const outcome o =
        run("run '" + script + "' --in n:GPLong=2147483647 --out o:GPLong --out largest:GPLong --out real:GPLong");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "o = 100000\nlargest = 2147483647\nreal = 2000000\n");
}

} // namespace
