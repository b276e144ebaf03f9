// Where the application finds R and the package: R_HOME in the forms users
// give it, and the library folders R searches, in R's order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace package_search_tests {

namespace fs = std::filesystem;

// Runs the built application through env and the shell with a tool script that prints R's home and
// the folder tesslink was loaded from, and checks both against the expected paths. SetUp makes a
// per-process folder, takes the build tree's package from R_LIBS and R's home from `R RHOME`, and
// writes where.R. run turns each setting into a set or an unset, sends output to files and reads
// them back. The library test lays out copies and decoy packages under a numbered case folder,
// with "@" in settings replaced by it, then expects either the copy's folder or the "not
// installed" message with status 2.
struct outcome {
    int status;
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& p)
{
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string output_of(const std::string& command)
{
    // pclose closes the stream through the deleter; when popen fails the loop starts at EOF and
    // the text stays empty. Trailing newlines are dropped, so "/usr/lib/R\n" becomes "/usr/lib/R".
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    for (int c = pipe ? std::fgetc(pipe.get()) : EOF; c != EOF; c = std::fgetc(pipe.get())) text += char(c);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string quoted(const std::string& text)
{
    // Single quotes for the shell: each embedded quote closes the quoting, adds an escaped quote
    // and reopens it, so it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// "@" in a setting stands for the case's folder.
std::string placed(std::string text, const fs::path& folder)
{
    // With folder /tmp/x/case2, "R_LIBS=@/a:@/b" becomes "R_LIBS=/tmp/x/case2/a:/tmp/x/case2/b".
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
        text.replace(at, 1, folder.string());
    return text;
}

class package_search : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("tessellon_package_search_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        // ctest gives R_LIBS the build tree's library, where the package is.
        installed_ = fs::path(std::getenv("R_LIBS")) / "tesslink";
        // canonical resolves links, so this is the normalised home that the first test expects R
        // to report.
        r_home_ = fs::canonical(output_of("R RHOME"));
        std::ofstream(folder_ / "where.R") << "tool_exec <- function(params_in, params_out) {\n"
                                              "  cat(R.home(), find.package('tesslink'), sep = '\\n'); list()\n}\n";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The tool that prints R's home and the package's folder, run with the
    // environment changed by `settings` ("NAME=VALUE" sets, "NAME" unsets).
    outcome run(const std::vector<std::string>& settings)
    {
        std::string command = "env";
        // A setting without '=' becomes "-u NAME". For example, {"R_LIBS", "HOME=/h"} gives env -u
        // 'R_LIBS' 'HOME=/h'. env applies the settings in order, so a later NAME=VALUE sets what
        // an earlier entry unset.
        for (const std::string& s : settings) command += (s.find('=') == std::string::npos ? " -u " : " ") + quoted(s);
        command += " " + quoted(TESSELLON) + " run " + quoted((folder_ / "where.R").string()) + " </dev/null >" +
                   quoted((folder_ / "out").string()) + " 2>" + quoted((folder_ / "err").string());
        const int status = std::system(command.c_str());
        // A child ended by a signal gives -1, never a real exit code.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(folder_ / "out"), read_file(folder_ / "err")};
    }

    // A working copy of the package in `library`, so that R loads it from
    // there (a link would lead back to the build tree's).
    void install_copy(const fs::path& library) const
    {
        // Makes the library folder and any parents, such as home/lib inside the case.
        fs::create_directories(library);
        fs::copy(installed_, library / "tesslink", fs::copy_options::recursive);
    }

    fs::path folder_;
    fs::path installed_;
    fs::path r_home_;
};

TEST_F(package_search, r_home_with_a_trailing_slash_or_through_a_link_is_used_normalised)
{
    // The link points at the real home, so the second and third forms reach it only through the
    // link.
    fs::create_directory_symlink(r_home_, folder_ / "r_link");
    const std::string forms[] = {r_home_.string() + "/", (folder_ / "r_link").string(),
                                 (folder_ / "r_link").string() + "/"};
    for (const std::string& form : forms) {
        const outcome o = run({"R_HOME=" + form});
        EXPECT_EQ(o.status, 0) << form << "\n" << o.err;
        // R inside sees the normalised home too.
        EXPECT_EQ(o.out, r_home_.string() + "\n" + installed_.string() + "\n") << form;
    }
}

TEST_F(package_search, the_package_is_the_first_installed_one_in_r_s_library_folders)
{
    // other_package writes a DESCRIPTION naming tesslinked plus a shared library. without_library
    // names tesslink but leaves libs empty. Both kinds must be passed over.
    enum class decoy { other_package, without_library };
    const struct {
        const char* name;
        std::vector<std::string> settings;
        std::vector<std::string> copies;
        std::vector<std::pair<std::string, decoy>> decoys;
        // Folders are relative to the case folder, or "@user_default" for R's default user
        // library.
        std::string found; // empty: not found
    } cases[] = {
        {"R_LIBS: empty and missing entries skipped, ~ expanded",
         {"R_LIBS=:@/missing:~/lib"},
         {"home/lib"},
         {},
         "home/lib"},
        {"R_LIBS: another package's folder or one without the library skipped",
         {"R_LIBS=@/a:@/b:@/c"},
         {"c"},
         {{"a", decoy::other_package}, {"b", decoy::without_library}},
         "c"},
        {"R_LIBS before R_LIBS_USER", {"R_LIBS=@/b", "R_LIBS_USER=@/a"}, {"a", "b"}, {}, "b"},
        {"R_LIBS_USER with ~ before R_LIBS_SITE",
         {"R_LIBS_USER=~/user", "R_LIBS_SITE=@/site"},
         {"home/user", "site"},
         {},
         "home/user"},
        {"R's default user library", {}, {"@user_default"}, {}, "@user_default"},
        {"R_LIBS_SITE: missing entries skipped", {"R_LIBS_SITE=@/missing:@/site"}, {"site"}, {}, "site"},
        {"NULL: no user library", {"R_LIBS_USER=NULL", "R_LIBS_SITE=@/site"}, {"@user_default", "site"}, {}, "site"},
        {"not installed", {"R_LIBS=@/b"}, {}, {{"b", decoy::without_library}}, ""},
    };
    int number = 0;
    for (const auto& c : cases) {
        // Each case gets its own folder (case1, case2, ...), so a copy made for one case cannot be
        // found in another.
        const fs::path base = folder_ / ("case" + std::to_string(++number));
        // The four variables are unset first and HOME points into the case, so the caller's
        // environment plays no part. The case's own settings follow and take effect over these.
        std::vector<std::string> settings = {"R_LIBS", "R_LIBS_USER", "R_LIBS_SITE", "R_HOME", "HOME=@/home"};
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        for (std::string& s : settings) s = placed(s, base);
        // R itself says where its default user library is for this HOME.
        const std::string user_default =
            output_of("env -u R_LIBS_USER HOME=" + quoted((base / "home").string()) +
                      " Rscript --vanilla -e \"cat(path.expand(Sys.getenv('R_LIBS_USER')))\"");
        // find gives 0 only when the reported default starts with the case's home.
        ASSERT_EQ(user_default.find((base / "home").string()), 0u) << user_default;
        const auto folder_of = [&](const std::string& name) {
            return name == "@user_default" ? fs::path(user_default) : base / name;
        };
        for (const std::string& copy : c.copies) install_copy(folder_of(copy));
        for (const auto& [where, kind] : c.decoys) {
            const fs::path dir = folder_of(where) / "tesslink";
            fs::create_directories(dir / "libs");
            std::ofstream(dir / "DESCRIPTION")
                << "Package: " << (kind == decoy::other_package ? "tesslinked" : "tesslink") << "\nVersion: 0.1\n";
            // An empty file is enough to give the other package a shared library.
            if (kind == decoy::other_package) std::ofstream(dir / "libs" / "nimbrel_nuvex.so");
        }

        const outcome o = run(settings);
        if (c.found.empty()) {
            // 2 is the status for a package that is not found, and the message must match exactly.
            EXPECT_EQ(o.status, 2) << c.name;
            EXPECT_EQ(o.err, "tessellon: the R package tesslink is not installed where R looks (R_LIBS)\n") << c.name;
        } else {
            EXPECT_EQ(o.status, 0) << c.name << "\n" << o.err;
            // canonical resolves the ~ and @ forms to the real path that R reports.
            EXPECT_EQ(o.out, r_home_.string() + "\n" + fs::canonical(folder_of(c.found)).string() + "/tesslink\n")
                << c.name;
        }
    }
}

} // namespace package_search_tests
