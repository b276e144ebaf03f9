// `tessellon portal add-account` on a terminal of its own: the password
// prompt without echo, and Ctrl-C at it, typed as a user types it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace portal_prompt_tests {

namespace fs = std::filesystem;

constexpr int tries = 5;

const std::string portal = "https://one.example/portal";
const std::string prompt = "Password for ada at " + portal + ": ";
const std::string config_text = R"({
  "active_url": "https://one.example/portal",
  "portals": [{"url": "https://one.example/portal", "version": "11.3", "organization": "One", "accounts": []}]
})";

std::string read_file(const fs::path& p)
{
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The command as the foreground process of a new pseudo-terminal; the test
// holds the terminal's other end, where it reads the screen and types.
class on_terminal {
public:
    explicit on_terminal(const std::vector<std::string>& arguments)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no terminal");
        const std::string terminal = ptsname(master_);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const int slave = open(terminal.c_str(), O_RDWR);
            ioctl(slave, TIOCSCTTY, 0);
            for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, fd);
            signal(SIGINT, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            std::vector<char*> argv{const_cast<char*>(TESSELLON)};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TESSELLON, argv.data());
            _exit(127);
        }
    }
    ~on_terminal()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }
    on_terminal(const on_terminal&) = delete;
    on_terminal& operator=(const on_terminal&) = delete;

    // Reads the screen until it shows `text`; false when the command ended
    // (or showed nothing for a minute) first.
    bool wait_for(const std::string& text)
    {
        while (screen_.find(text) == std::string::npos)
            if (!read_some()) return false;
        return true;
    }
    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
    bool echo_on() const
    {
        termios now{};
        return tcgetattr(master_, &now) == 0 && (now.c_lflag & ECHO);
    }
    // The exit status once the command closed the terminal; -1 when it was
    // still waiting a minute after the last thing it showed, and was killed.
    int end()
    {
        while (read_some()) {
        }
        int status = 0;
        if (!hung_) {
            waitpid(pid_, &status, 0);
            ended_ = true;
        }
        return hung_ || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
    }
    const std::string& screen() const { return screen_; }

private:
    bool read_some()
    {
        pollfd readable{master_, POLLIN, 0};
        if (poll(&readable, 1, 60'000) != 1) {
            hung_ = true;
            return false;
        }
        char bytes[256];
        const ssize_t n = read(master_, bytes, sizeof bytes);
        if (n <= 0) return false; // EIO: the command has closed its end
        screen_.append(bytes, std::size_t(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    bool hung_ = false;
    std::string screen_;
};

class portal_prompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("tessellon_portal_prompt_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        config_ = (folder_ / "portals.json").string();
        std::ofstream(config_) << config_text;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<std::string> add_account() const { return {"portal", "add-account", "--config", config_, portal, "ada"}; }

    fs::path folder_;
    std::string config_;
};

TEST_F(portal_prompt, ctrl_c_at_the_prompt_stores_nothing_restores_echo_and_exits_130)
{
    for (int i = 0; i < tries; ++i) {
        on_terminal command(add_account());
        ASSERT_TRUE(command.wait_for(prompt)) << "try " << i << "\n" << command.screen();
        // Echo is off before the prompt shows, so that nothing typed after
        // it is flushed away or shown.
        EXPECT_FALSE(command.echo_on()) << i;
        command.type("\x03");
        ASSERT_EQ(command.end(), 130) << "try " << i << "\n" << command.screen();
        EXPECT_EQ(command.screen(), prompt + "\r\n") << i;
        EXPECT_TRUE(command.echo_on()) << i;
        EXPECT_EQ(read_file(config_), config_text) << i;
    }

    // The same prompt answered: the account is stored, and the password was
    // never shown.
    on_terminal command(add_account());
    ASSERT_TRUE(command.wait_for(prompt)) << command.screen();
    command.type("correct horse\r");
    ASSERT_EQ(command.end(), 0) << command.screen();
    EXPECT_EQ(command.screen(), prompt + "\r\nstored the account ada at " + portal + "\r\n");
    EXPECT_TRUE(command.echo_on());
    const std::string stored = read_file(config_);
    EXPECT_NE(stored.find("\"ada\""), std::string::npos) << stored;
    EXPECT_EQ(stored.find("correct horse"), std::string::npos) << stored;
}

} // namespace portal_prompt_tests
