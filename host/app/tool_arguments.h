// What `tessellon run` is asked to do: the script, its parameters and the
// layers to put into the open map first, from the command line or from a
// tool file holding the same arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessellon {

struct parameter_request {
    std::string name;
    bool output = false;
    // The host's type name; a multi-value's member type after its first ':'
    // ("GPMultiValue:GPLong").
    std::string type;
    std::string member_type;
    std::string text;
};

struct layer_request {
    std::string name;
    // "feature", "raster" or "image".
    std::string kind;
    std::string path;
    // A feature layer's definition query (empty: none) and the user's
    // selection (nothing: none).
    std::string definition_query;
    std::optional<std::vector<int32_t>> selected_ids;
};

struct tool_request {
    std::string script;
    std::vector<parameter_request> parameters;
    std::vector<layer_request> layers;
};

// From the arguments after `run`. A first argument ending in ".tool" names
// a tool file: one argument a line (blank lines and lines starting with '#'
// skipped), the script first, relative to the file's folder. Nothing, with
// a message, for an argument that does not read.
std::optional<tool_request> read_tool_request(std::span<const std::string> arguments);

} // namespace tessellon
