// `tessellon portal add-account`: the words it takes, the password from
// standard input, and what it stores.
#include "portal_test_support.h"

#include "portal/portal_command.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace host_test;

// Runs the command with `input` as its standard input (a pipe, as a script
// or another program gives it).
int run_with_input(const std::string& input, std::vector<std::string> words)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    close(fds[1]);
    const int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    const int code = tessellon::run_portal_command(int(argv.size()), argv.data());
    dup2(saved, STDIN_FILENO);
    close(saved);
    return code;
}

using portal_command = portal_test;

TEST_F(portal_command, stores_an_interactive_cost_hash_of_the_line_read_in_the_file_named_or_the_portals_own)
{
    EXPECT_EQ(run_with_input("correct horse\r\nnext line\n", {"add-account", "--config", config_, first_portal, "ada"}),
              0);
    const std::string written = read_config();
    EXPECT_NE(written.find("$argon2id$v=19$m=65536,t=2,p=1$"), std::string::npos) << written;
    EXPECT_EQ(written.find("correct horse"), std::string::npos);
    EXPECT_EQ(sign_in(first_portal, "ada", "correct horse").hr, S_OK) << "the line without its line end";

    // Without --config: TESS_HOST_PORTAL_FILE's; a last line without its
    // line end is the password too.
    EXPECT_EQ(run_with_input("pw", {"add-account", second_portal, "bob"}), 0);
    EXPECT_NE(read_config().find("\"bob\""), std::string::npos);
}

TEST_F(portal_command, refuses_what_it_cannot_do_and_leaves_the_file)
{
    const std::string before = read_config();
    const struct {
        std::string input;
        std::vector<std::string> words;
        int code;
    } cases[] = {
        {"pw\n", {}, 2},
        {"pw\n", {"remove-account", first_portal, "ada"}, 2},
        {"pw\n", {"add-account", first_portal}, 2},
        {"pw\n", {"add-account", first_portal, "ada", "extra"}, 2},
        {"pw\n", {"add-account", "--config"}, 2},
        {"pw\n", {"add-account", "--password", "pw", first_portal, "ada"}, 2},
        {"", {"add-account", "--config", config_, first_portal, "ada"}, 1},
        {"\n", {"add-account", "--config", config_, first_portal, "ada"}, 1},
        {std::string(1025, 'x') + "\n", {"add-account", "--config", config_, first_portal, "ada"}, 1},
        {"\xff\xfe\n", {"add-account", "--config", config_, first_portal, "ada"}, 1},
        {"pw\n", {"add-account", "--config", config_, "https://unknown.example", "ada"}, 1},
        {"pw\n", {"add-account", "--config", path("missing.json"), first_portal, "ada"}, 1},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const auto& word : c.words) words += word + " ";
        EXPECT_EQ(run_with_input(c.input, c.words), c.code) << words;
    }
    EXPECT_EQ(read_config(), before);
}

} // namespace
