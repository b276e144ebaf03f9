/*
 * Works out R's library search path as a vanilla R start-up would, without running R:
 * r_library_folders reads R_HOME/etc/Renviron, expands the R_LIBS, R_LIBS_USER and R_LIBS_SITE
 * entries, appends R_HOME/library, and keeps the existing directories in order, each canonical
 * path once. find_installed_package walks those folders in that order for the first copy of a
 * package that carries the given shared library.
 */
#include "r_library_search.h"

#include "r_environ_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <map>
#include <pwd.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace tessellon {
namespace {

namespace fs = std::filesystem;

// A field of a DESCRIPTION file (one line of it suffices for the fields read
// here); empty when the file or the field is missing.
std::string description_field(const std::string& file, std::string_view name)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // The name must be followed right by ':', so "Packaged:" is skipped when looking for
        // Package; continuation lines are never joined.
        if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ':') continue;
        const std::string_view value = std::string_view(line).substr(name.size() + 1);
        const std::size_t first = value.find_first_not_of(" \t");
        const std::size_t last = value.find_last_not_of(" \t\r");
        // "Version: 4.2.2\r" gives "4.2.2"; a field with only blanks gives an empty string.
        return first == std::string_view::npos ? std::string() : std::string(value.substr(first, last - first + 1));
    }
    return {};
}

// As R's path.expand: "~" is HOME (the password entry's home when HOME is
// unset or empty), "~user" that user's home; anything else stays.
std::string tilde_expanded(const std::string& path)
{
    if (!path.starts_with('~')) return path;
    const std::size_t slash = path.find('/');
    // The user is the text between '~' and the first slash: "~name/R" gives "name", and "~/R" an
    // empty user that means the current one.
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const char* home = nullptr;
    if (user.empty()) {
        home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* entry = getpwuid(getuid());
            home = entry ? entry->pw_dir : nullptr;
        }
    } else if (const passwd* entry = getpwnam(user.c_str())) {
        home = entry->pw_dir;
    }
    // An unknown user, or no home at all, leaves the path as it was.
    if (!home) return path;
    return home + (slash == std::string::npos ? std::string() : path.substr(slash));
}

std::vector<std::string> split_at_colons(const std::string& list)
{
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start <= list.size();) {
        // Empty pieces are skipped: "a::b:" gives "a" and "b"; the loop ends once start passes the
        // end.
        const std::size_t colon = std::min(list.find(':', start), list.size());
        if (colon > start) pieces.push_back(list.substr(start, colon - start));
        start = colon + 1;
    }
    return pieces;
}

// R_LIBS and R_LIBS_USER entries go through Sys.glob(path.expand(entry)):
// patterns are expanded, and an entry that names nothing is dropped.
void append_globbed(const std::string& entry, std::vector<std::string>& out)
{
    glob_t found{};
    // A pattern that matches nothing makes glob fail, so the entry adds nothing; matches keep
    // glob's sorted order.
    if (glob(tilde_expanded(entry).c_str(), 0, nullptr, &found) == 0)
        out.insert(out.end(), found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
}

// R's version and platform give the %-forms of R_LIBS_USER and R_LIBS_SITE
// (%V 4.2.2, %v 4.2, %p, %a, %o; %U and %S the two defaults; %% a '%').
std::map<char, std::string> percent_forms(const std::string& r_home, const r_environ_file& environ)
{
    const std::string version =
        r_home.empty() ? std::string() : description_field(r_home + "/library/base/DESCRIPTION", "Version");
    const std::string platform = environ.get("R_PLATFORM").value_or("");
    // "4.2.2" gives "4.2"; with no version both are empty.
    const std::string major_minor = version.substr(0, version.rfind('.'));
    const std::size_t arch_end = platform.find('-');
    // For "x86_64-pc-linux-gnu", %a is "x86_64" and %o "linux-gnu", the part after the second
    // dash.
    const std::size_t vendor_end = arch_end == std::string::npos ? arch_end : platform.find('-', arch_end + 1);
    std::error_code failed;
    std::string home = tilde_expanded("~");
    // The home is used in canonical form when it exists, as written otherwise.
    if (const fs::path real = fs::canonical(home, failed); !failed) home = real.string();
    return {{'V', version},
            {'v', major_minor},
            {'p', platform},
            {'a', platform.substr(0, arch_end)},
            {'o', vendor_end == std::string::npos ? std::string() : platform.substr(vendor_end + 1)},
            {'U', home + "/R/" + platform + "-library/" + major_minor},
            {'S', r_home + "/site-library"}};
}

std::string percent_expanded(const std::string& text, const std::map<char, std::string>& forms)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' at the very end is copied as is; an unknown form such as "%q" is kept whole.
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char spec = text[++i];
        if (spec == '%') out += '%';
        else if (const auto form = forms.find(spec); form != forms.end()) out += form->second;
        else out.append({'%', spec});
    }
    return out;
}

} // namespace

std::vector<std::string> r_library_folders(const std::string& r_home)
{
    // R inside the application starts with --vanilla: of the environment
    // files it reads only R_HOME/etc/Renviron.
    r_environ_file environ;
    if (!r_home.empty()) environ.read(r_home + "/etc/Renviron");
    const std::map<char, std::string> forms = percent_forms(r_home, environ);

    std::vector<std::string> candidates;
    // R_LIBS is neither %-expanded nor checked for NULL, unlike the two below.
    for (const std::string& entry : split_at_colons(environ.get("R_LIBS").value_or("")))
        append_globbed(entry, candidates);
    // "NULL" is R's word for no folder at all.
    if (const std::string user = percent_expanded(environ.get("R_LIBS_USER").value_or(""), forms); user != "NULL")
        for (const std::string& entry : split_at_colons(user)) append_globbed(entry, candidates);
    if (const std::string site = percent_expanded(environ.get("R_LIBS_SITE").value_or(""), forms); site != "NULL")
        for (const std::string& entry : split_at_colons(site)) candidates.push_back(tilde_expanded(entry));
    // R's own library comes last, after every listed folder.
    if (!r_home.empty()) candidates.push_back(r_home + "/library");

    std::vector<std::string> folders;
    for (const std::string& candidate : candidates) {
        std::error_code failed;
        // Entries that are not directories, or cannot be checked, are dropped; a folder that
        // cannot be made canonical is kept as written.
        if (!fs::is_directory(candidate, failed)) continue;
        const fs::path real = fs::canonical(candidate, failed);
        const std::string folder = failed ? candidate : real.string();
        // Duplicates are compared after canonicalization and the first position wins, so a
        // symlinked repeat of an earlier folder is dropped.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

std::string find_installed_package(const std::string& r_home, const std::string& package,
                                   const std::string& library_file)
{
    for (const std::string& folder : r_library_folders(r_home)) {
        const std::string dir = folder + "/" + package;
        std::error_code failed;
        // Both the DESCRIPTION's Package field and the library file must match; the first folder
        // that has both wins, so earlier folders shadow later ones, and an empty string means
        // none.
        if (description_field(dir + "/DESCRIPTION", "Package") == package &&
            fs::is_regular_file(dir + "/libs/" + library_file, failed))
            return dir;
    }
    return {};
}

} // namespace tessellon
