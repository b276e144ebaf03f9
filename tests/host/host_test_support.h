// What the host tests share: where the build put the stand-in host, and an
// independent reading of the class list to check the generated output against.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace host_test {

inline const std::filesystem::path host_dir{TESS_HOST_DIR};
inline const std::filesystem::path registry_dir{TESS_REGISTRY_DIR};
inline const std::filesystem::path plexcore_path = host_dir / "bin" / "Plexcore.so";
inline const std::filesystem::path dorrin_host_dir{TESS_HOST_DORRIN_DIR};
inline const std::filesystem::path dorrin_registry_dir{TESS_REGISTRY_DORRIN_DIR};

struct listed_class {
    std::string name;
    std::string clsid; // as written in the list
    std::string server;
    std::string edition; // after the server's '/': the one installation serving it

    bool served_by(const std::string& installation) const
    {
        return server != "-" && (edition.empty() || edition == installation);
    }
};

inline std::vector<listed_class> read_class_list()
{
    std::vector<listed_class> classes;
    std::ifstream in(TESS_HOST_CLASS_LIST);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        listed_class c;
        if (!(fields >> c.name >> c.clsid >> c.server)) continue;
        if (const size_t slash = c.server.find('/'); slash != std::string::npos) {
            c.edition = c.server.substr(slash + 1);
            c.server.resize(slash);
        }
        classes.push_back(c);
    }
    return classes;
}

inline std::u16string widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

inline std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

// Runs of blanks and line breaks as single blanks: CMake wraps its messages.
inline std::string flatten(const std::string& text)
{
    std::string flat;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank || flat.empty() || flat.back() != ' ') flat += blank ? ' ' : c;
    }
    return flat;
}

} // namespace host_test
