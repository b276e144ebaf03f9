// tessellon mosaic create GDB/NAME [OPTION]... FILE...: a mosaic dataset of
// raster files, made by the core library's mosaic builder. Exit status 0, 1
// after an error.
#include "subcommands.h"
#include "utf8_text.h"

#include "stelmar/class_ids.h"
#include "stelmar/mosaic_building.h"
#include "winc/com.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tessellon {
namespace {

// Printed after each reason refuse gives, so every refusal shows the full syntax.
constexpr std::string_view usage =
    "usage: tessellon mosaic create GDB/NAME [--method M] [--operator O] [--order-field F] [--order-value V]\n"
    "       [--lock IDS] [--descending] [--nodata V] FILE...\n";

// The host's names of the rule's methods (by index) and operators (by code).
constexpr std::string_view method_names[] = {"None",        "Center",     "Nadir",     "Viewpoint",
                                             "ByAttribute", "LockRaster", "NorthWest", "Seamline"};
// Operator codes are not contiguous (Custom is 64), so they are looked up by name in pairs rather
// than by index.
constexpr std::pair<std::string_view, long> operator_codes[] = {{"First", 1}, {"Last", 2},  {"Min", 3},
                                                                {"Max", 4},   {"Mean", 5},  {"Blend", 6},
                                                                {"Sum", 7},   {"Custom", 64}};

struct mosaic_request {
    std::filesystem::path gdb;
    std::string name;
    // Index into method_names; 0, the first name, unless --method names another.
    long method = 0;
    long operator_code = 1;
    std::string order_field, lock_ids;
    std::optional<std::string> order_value;
    // Cleared only by --descending; passed to the builder as VARIANT_TRUE or VARIANT_FALSE.
    bool ascending = true;
    std::optional<double> nodata;
    std::vector<std::string> files;
};

// Returns 1 so read_request can write `return refuse(...), std::nullopt`, where the comma operator
// discards it.
int refuse(const std::string& why)
{
    std::fprintf(stderr, "tessellon mosaic: %s\n%.*s", why.c_str(), int(usage.size()), usage.data());
    return 1;
}

std::optional<double> number_of(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must parse: "12.5" gives 12.5, while "12x" stops at x and "" parses nothing,
    // both giving no value.
    if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

// Nothing on failure; the reason is on stderr.
std::optional<mosaic_request> read_request(std::span<const std::string> words)
{
    mosaic_request request;
    if (words.empty() || words[0] != "create") return refuse("the only command is create"), std::nullopt;
    if (words.size() < 2) return refuse("name the mosaic as GDB/NAME"), std::nullopt;
    // Splits after normalizing, so "out/./roads.gdb/m" gives GDB "out/roads.gdb" and name "m"; a
    // trailing slash leaves the name empty and is refused below.
    const std::filesystem::path target = std::filesystem::path(words[1]).lexically_normal();
    request.gdb = target.parent_path();
    request.name = target.filename().string();
    std::string extension = request.gdb.extension().string();
    // Lowercased so ".GDB" is accepted as well.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (request.name.empty() || extension != ".gdb")
        return refuse("'" + words[1] + "' does not name a mosaic in a file geodatabase (GDB/NAME)"), std::nullopt;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Any word not starting with "--" is a file, so files and options may be mixed in any
        // order.
        if (!word.starts_with("--")) {
            request.files.push_back(word);
            continue;
        }
        if (word == "--descending") {
            request.ascending = false;
            continue;
        }
        // Every other option takes the next word as its value, even one that starts with "--"; a
        // repeated option keeps its last value.
        if (i + 1 >= words.size()) return refuse(word + " needs a value"), std::nullopt;
        const std::string& value = words[++i];
        if (word == "--method") {
            std::size_t index = 0;
            while (index < std::size(method_names) && method_names[index] != value) ++index;
            // Names match exactly, and the position is the code: "Nadir" gives 2.
            if (index == std::size(method_names)) return refuse("unknown method " + value), std::nullopt;
            request.method = long(index);
        } else if (word == "--operator") {
            // Searches by the pair's name, so "Blend" gives 6 and "blend" is unknown.
            const auto* found = std::ranges::find(operator_codes, std::string_view(value),
                                                  &std::pair<std::string_view, long>::first);
            if (found == std::end(operator_codes)) return refuse("unknown operator " + value), std::nullopt;
            request.operator_code = found->second;
        } else if (word == "--order-field") {
            request.order_field = value;
        } else if (word == "--order-value") {
            request.order_value = value;
        } else if (word == "--lock") {
            request.lock_ids = value;
        } else if (word == "--nodata") {
            request.nodata = number_of(value);
            if (!request.nodata) return refuse("--nodata takes a number, not " + value), std::nullopt;
        } else {
            return refuse("unknown option " + word), std::nullopt;
        }
    }
    // Options alone, without any file, are refused.
    if (request.files.empty()) return refuse("name the raster files to mosaic"), std::nullopt;
    return request;
}

std::string host_reason()
{
    // Reads the error info the last failing COM call set on this thread; gives "refused" when
    // there is none or it has no description.
    CComPtr<IErrorInfo> info;
    CComBSTR text;
    if (GetErrorInfo(0, &info) == S_OK && info) info->GetDescription(&text);
    return text ? to_utf8(text) : "refused";
}

// UTF-8 to UTF-16, then copied into a new BSTR owned by the returned CComBSTR.
CComBSTR bstr(const std::string& text) { return CComBSTR(to_utf16(text).c_str()); }

} // namespace

int run_mosaic(std::span<const std::string> arguments)
{
    const std::optional<mosaic_request> request = read_request(arguments);
    if (!request) return 1;
    CComPtr<stelmar::mosaic_building> builder;
    // A failed creation and a success with no object are both reported, with the host's reason
    // when it set one.
    if (FAILED(builder.CoCreateInstance(stelmar::clsid::mosaic_builder, nullptr, CLSCTX_INPROC_SERVER)) || !builder) {
        std::fprintf(stderr, "tessellon mosaic: the core library makes no mosaics: %s\n", host_reason().c_str());
        return 1;
    }
    CComSafeArray<BSTR> files;
    // Each file name goes into the safe array in command-line order.
    for (const std::string& file : request->files) files.Add(bstr(file));
    // A value that reads as a number orders numerically; any other is a text.
    CComVariant order_value;
    if (request->order_value) {
        // "10" is passed as the double 10.0, "north" as a BSTR; without --order-value the variant
        // stays empty.
        if (const auto number = number_of(*request->order_value)) order_value = *number;
        else order_value = bstr(*request->order_value);
    }
    CComVariant nodata;
    // Without --nodata the variant stays empty (VT_EMPTY).
    if (request->nodata) nodata = *request->nodata;
    // Unset --lock and --order-field pass empty BSTRs; the parent path and the name go separately,
    // as read_request split them.
    const HRESULT made = builder->create(bstr(request->gdb.string()), bstr(request->name), files.m_psa,
                                         request->method, request->operator_code, bstr(request->lock_ids),
                                         bstr(request->order_field), order_value,
                                         request->ascending ? VARIANT_TRUE : VARIANT_FALSE, nodata);
    if (FAILED(made)) {
        std::fprintf(stderr, "tessellon mosaic: %s\n", host_reason().c_str());
        return 1;
    }
    // Reports the split path and the number of files given, not a count from the builder.
    std::printf("mosaic dataset %s/%s of %zu rasters\n", request->gdb.string().c_str(), request->name.c_str(),
                request->files.size());
    return 0;
}

} // namespace tessellon
