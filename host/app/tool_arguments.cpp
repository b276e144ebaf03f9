/*
 * Turns the arguments after `run` into a tool_request. read_tool_request parses them directly, or,
 * when the first argument names a .tool file, reads the file's lines as arguments, appends the
 * remaining command-line arguments and parses the whole list. read_arguments sends --in and --out
 * values to read_parameter and --layer values to read_layer, and takes any other argument as the
 * script. Every rejection goes through refuse, so callers can simply return its result.
 */
#include "tool_arguments.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tessellon {
namespace {

// Prints "tessellon run: WHAT: ARGUMENT" and always returns false.
bool refuse(const std::string& what, const std::string& argument)
{
    std::fprintf(stderr, "tessellon run: %s: %s\n", what.c_str(), argument.c_str());
    return false;
}

// Only the first ':' splits, so "GPMultiValue:GPLong" gives type "GPMultiValue" and member_type
// "GPLong". Without a colon, substr takes the whole text and member_type stays empty.
void split_type(const std::string& type, parameter_request& out)
{
    const size_t colon = type.find(':');
    out.type = type.substr(0, colon);
    if (colon != std::string::npos) out.member_type = type.substr(colon + 1);
}

// NAME:TYPE=TEXT (inputs; outputs may leave =TEXT out).
bool read_parameter(const std::string& text, bool output, tool_request& request)
{
    parameter_request p;
    p.output = output;
    const size_t colon = text.find(':');
    // The name ends at the first ':'. A colon at position 0 (an empty name) or no colon at all is
    // refused.
    if (colon == 0 || colon == std::string::npos) return refuse("a parameter is NAME:TYPE=TEXT", text);
    p.name = text.substr(0, colon);
    // '=' is searched for only after the colon, so the text may contain more '=' signs. For
    // example, "n:GPString=a=b" gives name n, type GPString and text "a=b".
    const size_t equals = text.find('=', colon);
    if (equals == std::string::npos && !output) return refuse("an input needs =TEXT", text);
    // With no '=', which only outputs allow, the type runs to the end.
    split_type(text.substr(colon + 1, equals == std::string::npos ? std::string::npos : equals - colon - 1), p);
    if (p.type.empty()) return refuse("a parameter needs a type", text);
    if (equals != std::string::npos) p.text = text.substr(equals + 1);
    request.parameters.push_back(std::move(p));
    return true;
}

// "1,2,3" (empty: a selection of no row); nothing for anything else.
std::optional<std::vector<int32_t>> read_ids(const std::string& text)
{
    std::vector<int32_t> ids;
    // Each item runs from at to the next comma or the end. Empty text skips the loop and gives an
    // empty selection. "1,,2" fails on its empty item, and "1,x" fails because from_chars stops
    // before the end.
    for (size_t at = 0; at < text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        int32_t id = 0;
        // from_chars accepts a leading '-' but not '+'. A number outside int32_t gives
        // result_out_of_range and is refused.
        const auto [end, failed] = std::from_chars(item.data(), item.data() + item.size(), id);
        if (item.empty() || failed != std::errc() || end != item.data() + item.size()) return std::nullopt;
        ids.push_back(id);
        at = comma + 1;
        // Without this check, "1," would leave the loop with at equal to the size and be accepted.
        if (comma + 1 == text.size()) return std::nullopt; // a trailing comma
    }
    return ids;
}

constexpr char layer_form[] = "a layer is NAME=KIND:PATH[|DEFINITION_QUERY[|SELECTED_IDS]]";

// NAME=KIND:PATH, then a definition query and the selected ids (a comma
// list) after '|'.
bool read_layer(const std::string& text, tool_request& request)
{
    // In "roads=feature:/d/a.gpkg|pop > 5|1,2", the name ends at the first '=' and the kind at the
    // next ':'. The query starts at the first '|' after that, and the ids at the following '|'. So
    // the path may contain ':' but not '|'.
    const size_t equals = text.find('=');
    const size_t colon = equals == std::string::npos ? std::string::npos : text.find(':', equals);
    const size_t query_at = colon == std::string::npos ? std::string::npos : text.find('|', colon);
    const size_t ids_at = query_at == std::string::npos ? std::string::npos : text.find('|', query_at + 1);
    // With no '|', the length wraps around to a huge value and substr takes the rest of the text.
    const std::string path = colon == std::string::npos ? std::string() : text.substr(colon + 1, query_at - colon - 1);
    if (equals == 0 || colon == std::string::npos || path.empty()) return refuse(layer_form, text);
    // The kind is kept as written; add_layers checks it later.
    layer_request layer{text.substr(0, equals), text.substr(equals + 1, colon - equals - 1), path, {}, {}};
    if (query_at != std::string::npos) layer.definition_query = text.substr(query_at + 1, ids_at - query_at - 1);
    // An ids part that is present but empty gives an empty selection. An unreadable one is
    // refused.
    if (ids_at != std::string::npos && !(layer.selected_ids = read_ids(text.substr(ids_at + 1))))
        return refuse("selected ids are whole numbers separated by ','", text);
    request.layers.push_back(std::move(layer));
    return true;
}

bool read_arguments(std::span<const std::string> arguments, tool_request& request)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Anything other than the three options counts as the script, so an unknown option becomes
        // the script or is refused as a second script.
        if (a != "--in" && a != "--out" && a != "--layer") {
            if (!request.script.empty()) return refuse("one script only", a);
            request.script = a;
            continue;
        }
        if (i + 1 == arguments.size()) return refuse("a value is missing after", a);
        const std::string& value = arguments[++i];
        const bool ok = a == "--layer" ? read_layer(value, request) : read_parameter(value, a == "--out", request);
        if (!ok) return false;
    }
    if (request.script.empty()) return refuse("no script", "give SCRIPT or TOOL_FILE");
    return true;
}

std::optional<std::vector<std::string>> tool_file_arguments(const std::string& path)
{
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::vector<std::string> arguments;
    for (std::string line; std::getline(file, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        // "--in x:GPLong=1" on one line is the option and its value.
        const size_t blank = line.find(' ');
        // Only lines starting with "--" and holding a space are split, at the first space, with
        // any further spaces skipped. Because trailing spaces are already gone, something always
        // follows. A line such as "my script.R" stays whole.
        if (line.rfind("--", 0) == 0 && blank != std::string::npos) {
            arguments.push_back(line.substr(0, blank));
            arguments.push_back(line.substr(line.find_first_not_of(' ', blank)));
        } else {
            arguments.push_back(line);
        }
    }
    return arguments;
}

} // namespace

std::optional<tool_request> read_tool_request(std::span<const std::string> arguments)
{
    tool_request request;
    // Only the first argument can name a tool file.
    const bool tool_file = !arguments.empty() && arguments[0].ends_with(".tool");
    if (!tool_file) {
        if (!read_arguments(arguments, request)) return std::nullopt;
        return request;
    }
    const std::optional<std::vector<std::string>> from_file = tool_file_arguments(arguments[0]);
    if (!from_file) {
        refuse("cannot read the tool file", arguments[0]);
        return std::nullopt;
    }
    std::vector<std::string> all = *from_file;
    // Command-line arguments come after the file's arguments, so they add parameters or layers. A
    // script given there would be a second script and is refused.
    all.insert(all.end(), arguments.begin() + 1, arguments.end());
    if (!read_arguments(all, request)) return std::nullopt;
    const std::filesystem::path script(request.script);
    // A relative script is resolved against the tool file's folder, so tools/a.tool naming "a.R"
    // gives tools/a.R. An absolute script is kept as it is.
    if (script.is_relative())
        request.script = (std::filesystem::path(arguments[0]).parent_path() / script).string();
    return request;
}

} // namespace tessellon
