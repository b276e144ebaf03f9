// `tessellon portal add-account`: the words it takes, the password from
// standard input, and what it stores.
#include "command_process.h"
#include "portal_test_support.h"

#include "portal/portal_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using namespace host_test;

// Runs the command with `input` as its standard input (a pipe, as a script
// or another program gives it).
int run_with_input(const std::string& input, std::vector<std::string> words)
{
    // The whole input is written into the pipe and its write end closed before the command runs,
    // so the command reads the text and then end of file instead of waiting for more; this write
    // happens before anything reads, so an input must fit in the pipe's buffer.
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    close(fds[1]);
    // Standard input is duplicated here and put back after the run, so each call in a test's loop,
    // and any later test, reads from the real standard input again.
    const int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    std::vector<char*> argv;
    // The pointers point into `words`, which is taken by value and outlives the call; no program
    // name goes first, so the first word is the subcommand itself.
    for (std::string& word : words) argv.push_back(word.data());
    const int code = tessellon::run_portal_command(int(argv.size()), argv.data());
    dup2(saved, STDIN_FILENO);
    close(saved);
    return code;
}

using portal_command = portal_test;

// The input has a CR LF line end and a second line, and only the first line without its CR LF may
// become the password; the sign-in below confirms which text was stored.
TEST_F(portal_command, stores_an_interactive_cost_hash_of_the_line_read_in_the_file_named_or_the_portals_own)
{
    EXPECT_EQ(run_with_input("correct horse\r\nnext line\n", {"add-account", "--config", config_, first_portal, "ada"}),
              0);
    const std::string written = read_config();
    // The command stores at the interactive cost, m=65536, t=2, p=1, while the fixture's
    // add_account asks for the minimum cost and stores m=8, t=1, p=1.
    EXPECT_NE(written.find("$argon2id$v=19$m=65536,t=2,p=1$"), std::string::npos) << written;
    EXPECT_EQ(written.find("correct horse"), std::string::npos);
    EXPECT_EQ(sign_in(first_portal, "ada", "correct horse").hr, S_OK) << "the line without its line end";

    // Without --config: TESS_HOST_PORTAL_FILE's; a last line without its
    // line end is the password too.
    EXPECT_EQ(run_with_input("pw", {"add-account", second_portal, "bob"}), 0);
    // SetUp points TESS_HOST_PORTAL_FILE at config_, so bob lands in the file that read_config
    // reads.
    EXPECT_NE(read_config().find("\"bob\""), std::string::npos);
}

TEST_F(portal_command, refuses_what_it_cannot_do_and_leaves_the_file)
{
    // Every case below must fail, so the file has to end byte for byte as it began.
    const std::string before = read_config();
    // In these cases, exit code 2 goes with words that do not form the command (no subcommand,
    // another subcommand, a missing or extra word, --config without a file, or a --password
    // option), and 1 with an unusable line on standard input, a portal the file does not list, or
    // a file that is not there.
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
        {std::string("p\0w\n", 4), {"add-account", "--config", config_, first_portal, "ada"}, 1},
        {"pw\n", {"add-account", "--config", config_, "https://unknown.example", "ada"}, 1},
        {"pw\n", {"add-account", "--config", path("missing.json"), first_portal, "ada"}, 1},
    };
    // The input cases are an empty input, an empty line, a line of 1025 characters, two bytes that
    // cannot be UTF-8, and a NUL inside the line.
    for (const auto& c : cases) {
        std::string words;
        // The words are joined only to name the failing case in the message.
        for (const auto& word : c.words) words += word + " ";
        EXPECT_EQ(run_with_input(c.input, c.words), c.code) << words;
    }
    EXPECT_EQ(read_config(), before);
}

TEST_F(portal_command, a_link_is_stored_through_to_the_file_it_leads_to_and_stays_a_link)
{
    // config_ becomes a link to inner.json, which links on to kept/portals.json; both targets are
    // relative, so each resolves against the folder of its own link.
    std::filesystem::create_directories(path("kept"));
    const std::string target = path("kept/portals.json");
    std::filesystem::rename(config_, target);
    // Relative links, one to the other: the file is where the last one leads.
    std::filesystem::create_symlink("kept/portals.json", path("inner.json"));
    std::filesystem::create_symlink("inner.json", config_);
    // This run goes through command_process, which gives the exit code, standard output and
    // standard error, with "pw\n" as the input.
    command_process command({"portal", "add-account", "--config", config_, first_portal, "ada"}, "pw\n");
    ASSERT_EQ(command.end(), 0) << command.errors();
    EXPECT_EQ(command.output(), "stored the account ada at " + first_portal + "\n");
    // A rewrite that replaced the link with a regular file would fail these: both links must still
    // exist with their exact relative targets.
    EXPECT_TRUE(std::filesystem::is_symlink(config_));
    EXPECT_EQ(std::filesystem::read_symlink(config_), "inner.json");
    EXPECT_EQ(std::filesystem::read_symlink(path("inner.json")), "kept/portals.json");
    // The account must be in the file at the end of the chain, not in a file made at the link's
    // name.
    EXPECT_NE(file_text(target).find("\"ada\""), std::string::npos) << file_text(target);
    EXPECT_EQ(sign_in(first_portal, "ada", "pw").hr, S_OK) << "through the link TESS_HOST_PORTAL_FILE names";
    // After the run, kept must hold only portals.json.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("kept")), {}), 1) << "no temporary file left";
}

TEST_F(portal_command, a_file_that_is_not_there_or_not_a_regular_file_is_refused_and_nothing_is_made)
{
    // dangling.json leads to a name that does not exist, so the reason expected is the system's
    // text for ENOENT.
    std::filesystem::create_symlink("nowhere.json", path("dangling.json"));
    std::filesystem::create_directories(path("folder.json"));
    // The FIFO must be refused before any read, because a read would block.
    ASSERT_EQ(mkfifo(path("fifo.json").c_str(), 0600), 0);
    const struct {
        std::string file, reason;
    } cases[] = {
        {path("dangling.json"), "No such file or directory"},
        {path("folder.json"), "not a regular file"},
        // Opening it to read would wait for a writer for ever.
        {path("fifo.json"), "not a regular file"},
    };
    for (const auto& c : cases) {
        command_process command({"portal", "add-account", "--config", c.file, first_portal, "ada"}, "pw\n");
        EXPECT_EQ(command.end(), 1) << c.file;
        // The error line is the program and subcommand, the file exactly as given, then the
        // reason.
        EXPECT_EQ(command.errors(), "tessellon portal add-account: " + c.file + ": " + c.reason + "\n");
        EXPECT_EQ(command.output(), "");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(path("dangling.json")));
    // Following the dangling link must not create nowhere.json.
    EXPECT_FALSE(std::filesystem::exists(path("nowhere.json")));
    // folder_ holds portals.json, dangling.json, folder.json and fifo.json, so four entries means
    // the command created nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 4) << "nothing made";
}

TEST_F(portal_command, the_shipped_configuration_is_its_owners_alone_and_a_rewrite_keeps_a_files_mode)
{
    for (const char* install : {TESS_HOST_DIR, TESS_HOST_DORRIN_DIR}) {
        struct stat shipped{};
        ASSERT_EQ(stat((std::string(install) + "/Resources/portal/portals.json").c_str(), &shipped), 0) << install;
        // Masking with 07777 keeps the setuid, setgid and sticky bits as well as the permissions,
        // so any of those set would fail the check too.
        EXPECT_EQ(shipped.st_mode & 07777, 0600u) << install;
    }
    for (const mode_t mode : {0600, 0640, 0644}) {
        // Each mode is set before a rewrite, and the rewritten file must carry it whether or not
        // the group or others may read it; ada is stored again on each pass.
        chmod(config_.c_str(), mode);
        EXPECT_EQ(run_with_input("pw\n", {"add-account", "--config", config_, first_portal, "ada"}), 0);
        struct stat rewritten{};
        ASSERT_EQ(stat(config_.c_str(), &rewritten), 0);
        EXPECT_EQ(rewritten.st_mode & 07777, mode);
    }
}

TEST_F(portal_command, concurrent_runs_each_store_their_account)
{
    constexpr int runs = 8;
    std::vector<std::unique_ptr<command_process>> commands;
    // All eight processes start before any is waited for, so their runs can overlap on the same
    // file.
    for (int i = 0; i < runs; ++i)
        commands.push_back(std::make_unique<command_process>(
            std::vector<std::string>{"portal", "add-account", "--config", config_, first_portal,
                                     "user" + std::to_string(i)},
            "password " + std::to_string(i) + "\n"));
    for (auto& command : commands) EXPECT_EQ(command->end(), 0) << command->errors();
    const std::string written = read_config();
    // Every user must be in the file: if one run read the file before another wrote it and then
    // wrote its own copy, the other's account would be lost.
    for (int i = 0; i < runs; ++i)
        EXPECT_NE(written.find("\"user" + std::to_string(i) + "\""), std::string::npos) << i << "\n" << written;
    // Only user0 and user7 are signed in with.
    for (int i : {0, runs - 1})
        EXPECT_EQ(sign_in(first_portal, "user" + std::to_string(i), "password " + std::to_string(i)).hr, S_OK) << i;
    // folder_ must hold only portals.json afterwards.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << "no temporary file left";
}

} // namespace
