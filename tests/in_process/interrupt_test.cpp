// Ctrl-C and time limits in the application, with real signals: the process
// never dies of them, a cancelled run says so and exits 130, and a tool that
// ends R fails. Each racy case runs several times: a fault that shows in one
// try of three cannot pass by luck.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessellon_interrupts {

constexpr int tries = 6;

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct ended {
    int status; // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// One tessellon process, its output in files, its input a pipe of ours.
class application {
public:
    application(const std::filesystem::path& folder, const std::vector<std::string>& arguments) : folder_(folder)
    {
        // Gone before the start: a mark left by an earlier run must not count.
        std::filesystem::remove(folder_ / "out");
        std::filesystem::remove(folder_ / "err");
        int input[2];
        if (pipe(input) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(open((folder_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            dup2(open((folder_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            close(input[1]);
            std::vector<char*> argv{const_cast<char*>(TESSELLON)};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TESSELLON, argv.data());
            _exit(127);
        }
        close(input[0]);
        input_ = input[1];
    }
    ~application()
    {
        if (input_ >= 0) close(input_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until stdout holds text (a tool's own mark that it runs).
    bool wait_for_output(const std::string& text, int seconds = 60)
    {
        for (int i = 0; i < seconds * 100; ++i) {
            if (read_file(folder_ / "out").find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void interrupt() { kill(pid_, SIGINT); }
    void write(const std::string& text) { ASSERT_EQ(::write(input_, text.data(), text.size()), ssize_t(text.size())); }
    void close_input()
    {
        close(input_);
        input_ = -1;
    }

    // Its end; a process that hangs is killed, so a hang fails the test
    // instead of holding it.
    ended wait(int seconds = 120)
    {
        int status = 0;
        for (int i = 0; i < seconds * 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return {code, read_file(folder_ / "out"), read_file(folder_ / "err")};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {-1, read_file(folder_ / "out"), "hung"};
    }

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool reaped_ = false;
};

class interrupts : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("tessellon_interrupts_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string script(const std::string& name, const std::string& body)
    {
        std::ofstream(folder_ / name) << "tool_exec <- function(params_in, params_out) {\n" << body << "\n}\n";
        return (folder_ / name).string();
    }

    // Runs the tool until it prints "running", then sends Ctrl-C.
    ended run_interrupted(const std::string& tool)
    {
        application app(folder_, {"run", tool, "--out", "r:GPString", "--progress", "none"});
        if (!app.wait_for_output("running")) return app.wait(1);
        app.interrupt();
        return app.wait();
    }

    std::filesystem::path folder_;
};

TEST_F(interrupts, ctrl_c_cancels_a_tool_wherever_it_is_and_the_run_exits_130)
{
    fixtures::make_geopackage((folder_ / "data.gpkg").string());
    const std::string points = (folder_ / "data.gpkg" / "points").string();
    const std::string never =
        "count IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c WHERE x < 0)";
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"sleeping", "cat('running\\n'); Sys.sleep(30); list('done')"},
        {"guarded calls", "cat('running\\n'); repeat x <- .Call('tess_fromWkt2P4', 4326L); list('done')"},
        {"selections", "o <- new('dataset'); .Call('dataset.create', o); .Call('dataset.open', o, '" + points +
                           "')\ncat('running\\n'); repeat x <- .Call('table.select', o, 'name', list()); list('done')"},
        // The read on the host thread stops at the break the waiting R
        // thread takes from the host.
        {"a read that never ends", "o <- new('dataset'); .Call('dataset.create', o); .Call('dataset.open', o, '" +
                                       points + "')\ncat('running\\n'); .Call('table.select', o, 'name', "
                                                "list(where_clause = '" + never + "')); list('done')"},
    };
    for (const auto& c : cases) {
        const std::string tool = script("tool.R", c.body);
        for (int i = 0; i < tries; ++i) {
            const ended e = run_interrupted(tool);
            ASSERT_EQ(e.status, 130) << c.name << ", try " << i << "\n" << e.out << e.err;
            EXPECT_NE(e.err.find("tessellon: the tool was cancelled"), std::string::npos) << c.name;
            EXPECT_EQ(e.out.find("r = "), std::string::npos) << c.name;
        }
    }
}

TEST_F(interrupts, a_tool_that_takes_the_interrupt_itself_returns_its_outputs)
{
    const std::string tool = script("catching.R", "r <- tryCatch({ cat('running\\n'); repeat x <- "
                                                  ".Call('tess_fromWkt2P4', 4326L) }, interrupt = function(e) "
                                                  "'caught'); list(r)");
    for (int i = 0; i < tries; ++i) {
        const ended e = run_interrupted(tool);
        ASSERT_EQ(e.status, 0) << i << "\n" << e.out << e.err;
        EXPECT_NE(e.out.find("r = caught"), std::string::npos) << e.out;
    }
}

TEST_F(interrupts, a_time_limit_is_r_s_own_error_in_the_tool)
{
    const std::string tool =
        script("limited.R", "setTimeLimit(elapsed = 0.5); repeat x <- .Call('tess_fromWkt2P4', 4326L); list('done')");
    for (int i = 0; i < tries; ++i) {
        application app(folder_, {"run", tool, "--out", "r:GPString", "--progress", "none"});
        const ended e = app.wait();
        ASSERT_EQ(e.status, 1) << i << "\n" << e.err;
        EXPECT_NE(e.err.find("reached elapsed time limit"), std::string::npos) << e.err;
    }
}

TEST_F(interrupts, a_tool_that_ends_r_fails_with_r_s_status)
{
    const struct {
        const char* quit;
        int status;
    } cases[] = {{"q()", 1}, {"q(status = 7)", 7}};
    for (const auto& c : cases) {
        application app(folder_, {"run", script("quits.R", c.quit), "--out", "r:GPString"});
        const ended e = app.wait();
        EXPECT_EQ(e.status, c.status) << c.quit;
        EXPECT_NE(e.err.find("tessellon: R ended before the tool returned"), std::string::npos) << c.quit;
    }
    // At the console, q() is the way out.
    application console(folder_, {"console"});
    console.write("q(status = 3)\n");
    EXPECT_EQ(console.wait().status, 3);
}

TEST_F(interrupts, ctrl_c_at_the_console_drops_the_line_and_cancels_a_running_one)
{
    for (int i = 0; i < tries; ++i) {
        application console(folder_, {"console"});
        ASSERT_TRUE(console.wait_for_output("> ")) << i;
        // Waiting for the rest of an expression: what was typed goes, a new
        // prompt comes.
        console.write("1 +\n");
        ASSERT_TRUE(console.wait_for_output("+ ")) << i;
        console.interrupt();
        ASSERT_TRUE(console.wait_for_output("+ \n> ")) << i;
        console.write("cat('running\\n'); Sys.sleep(30)\n");
        ASSERT_TRUE(console.wait_for_output("running")) << i;
        console.interrupt();
        console.write("2 + 2\n");
        console.close_input();
        const ended e = console.wait();
        ASSERT_EQ(e.status, 0) << i << "\n" << e.out << e.err;
        EXPECT_NE(e.out.find("[1] 4"), std::string::npos) << e.out;
        EXPECT_EQ(e.out.find("[1] 2"), std::string::npos) << "the dropped line ran: " << e.out;
    }
}

} // namespace tessellon_interrupts
