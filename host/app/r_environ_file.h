// The variables an R environment file (R_HOME/etc/Renviron) sets, worked out
// the way R's start-up does it, without starting R and without touching the
// process environment: R inside the application reads the file itself.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tessellon {

class r_environ_file {
public:
    // Reads `file` (nothing when it cannot be read): NAME=VALUE lines, where
    // ${NAME-default} and ${NAME:-default} take the variable when it is set
    // and not empty, and quotes around sections are removed. As in R, a line
    // replaces a value the environment already has.
    void read(const std::string& file);

    // The value after the files read, else the environment's; none when unset.
    std::optional<std::string> get(const std::string& name) const;

private:
    std::string term(std::string_view text) const;
    std::string substitution(std::string_view inner) const;

    std::map<std::string, std::string, std::less<>> set_;
};

} // namespace tessellon
