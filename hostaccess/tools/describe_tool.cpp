// Opens datasets through the host-access library, as the R package library
// does, and prints what the dataset object tells about each: its type, its
// children, and for tables and feature classes their fields, shape, extent
// and spatial reference. A container's children are described in turn, and
// those of its feature datasets.
//
//   tess-describe [--library path/to/sablon_nuvex.so] PATH...
//
// Without --library the library is taken from ../lib beside this program.
// Exits 1 when a path does not open.
#include "tool_library.h"

#include "winc/platform.h"
#include "winc/text.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string utf8(std::u16string_view text) { return winc::utf16_to_utf8(text); }

std::string utf8(BSTR text) { return text ? utf8(std::u16string_view(text, SysStringLen(text))) : "NA"; }

// WKT runs to a few hundred characters; its start shows what it is.
std::string shortened(std::string text)
{
    constexpr size_t shown = 60;
    return text.size() <= shown ? text : text.substr(0, shown) + "...";
}

std::string number_text(double value)
{
    if (std::isnan(value)) return "NaN";
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A VARIANT result owned here and cleared when done.
struct result {
    explicit result(VARIANT v) : value(v) {}
    result(const result&) = delete;
    result& operator=(const result&) = delete;
    ~result() { VariantClear(&value); }
    VARIANT value;
};

std::string value_text(const VARIANT& value);

// The entries of a named list as (name, value text), whatever the values
// array's element type; empty for anything that is not a named list.
std::vector<std::pair<std::string, std::string>> entries_of(const VARIANT& list)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (list.vt != (VT_ARRAY | VT_VARIANT) || !list.parray || list.parray->cDims != 1 ||
        list.parray->rgsabound[0].cElements != 2)
        return entries;
    const VARIANT* halves = static_cast<const VARIANT*>(list.parray->pvData);
    SAFEARRAY* names = (halves[0].vt & VT_ARRAY) ? halves[0].parray : nullptr;
    SAFEARRAY* values = (halves[1].vt & VT_ARRAY) ? halves[1].parray : nullptr;
    if (!names || !values) return entries;
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(values, &vt);
    const ULONG count = std::min(names->rgsabound[0].cElements, values->rgsabound[0].cElements);
    for (ULONG i = 0; i < count; ++i) {
        std::string text;
        switch (vt) {
        case VT_VARIANT: text = value_text(static_cast<const VARIANT*>(values->pvData)[i]); break;
        case VT_BSTR: text = utf8(static_cast<BSTR*>(values->pvData)[i]); break;
        case VT_I4: text = std::to_string(static_cast<const int32_t*>(values->pvData)[i]); break;
        case VT_R8: text = number_text(static_cast<const double*>(values->pvData)[i]); break;
        default: text = "?"; break;
        }
        entries.emplace_back(utf8(static_cast<BSTR*>(names->pvData)[i]), text);
    }
    return entries;
}

std::string value_text(const VARIANT& value)
{
    if (value.vt == (VT_ARRAY | VT_VARIANT)) {
        std::string text;
        for (const auto& [name, inner] : entries_of(value)) text += (text.empty() ? "" : ", ") + name + " " + inner;
        return "(" + text + ")";
    }
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: return "NULL";
    case VT_BSTR: return shortened(utf8(value.bstrVal));
    case VT_BOOL: return value.boolVal ? "TRUE" : "FALSE";
    case VT_I2: return std::to_string(value.iVal);
    case VT_I4: return std::to_string(value.lVal);
    case VT_R8: return number_text(value.dblVal);
    default: return "(VARIANT type " + std::to_string(value.vt) + ")";
    }
}

// One line of "name value" pairs, or a note that there is nothing.
void print_list(int depth, const char* label, const VARIANT& list)
{
    std::printf("%*s  %-9s", 2 * depth, "", label);
    const auto entries = entries_of(list);
    std::string line;
    for (const auto& [name, text] : entries) line += (line.empty() ? " " : ", ") + name + " " + text;
    std::printf("%s\n", line.empty() ? " (none)" : line.c_str());
}

class describer {
public:
    explicit describer(tess::host_api& host) : host_(host) {}

    // False when the path does not open.
    bool describe(const std::u16string& path, int depth)
    {
        tess::dataset_object* dataset = host_.open_dataset(path);
        if (!dataset) {
            const std::u16string reason = host_.last_error();
            std::printf("%s: does not open%s%s\n", utf8(path).c_str(), reason.empty() ? "" : ": ",
                        utf8(reason).c_str());
            return false;
        }
        const char* type = dataset->type_name();
        std::printf("%*s%s: %s\n", 2 * depth, "", utf8(path).c_str(), type ? type : "not a dataset");
        // Only what the dataset has: a workspace has no extent, a table no shape.
        print(dataset, depth, "fields", &tess::dataset_object::fields);
        print(dataset, depth, "shape", &tess::dataset_object::shape_info);
        print(dataset, depth, "extent", &tess::dataset_object::extent);
        print(dataset, depth, "sr", &tess::dataset_object::sr);
        if (depth == 0) print(dataset, depth, "props", &tess::dataset_object::props);
        const tess::children_list children = dataset->children();
        dataset->destroy(1);

        bool all_opened = true;
        if (!children.names.empty()) {
            std::string line;
            for (size_t i = 0; i < children.names.size(); ++i)
                line += (i ? ", " : " ") + utf8(children.names[i]) + " (" + children.type_names[i] + ")";
            std::printf("%*s  %-9s%s\n", 2 * depth, "", "children", line.c_str());
            // A workspace's children, and one level further for feature datasets.
            if (depth < 2)
                for (const std::u16string& child : children.names)
                    all_opened = describe(path + u"/" + child, depth + 1) && all_opened;
        }
        return all_opened;
    }

private:
    void print(tess::dataset_object* dataset, int depth, const char* label,
               VARIANT (tess::dataset_object::*operation)())
    {
        result described((dataset->*operation)());
        if (described.value.vt != VT_NULL) print_list(depth, label, described.value);
    }

    tess::host_api& host_;
};

} // namespace

int main(int argc, char** argv)
{
    std::string library = tess::tools::default_library_path().string();
    std::vector<std::u16string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc)
            library = argv[++i];
        else
            paths.push_back(winc::utf8_to_utf16(argv[i]));
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: %s [--library path/to/sablon_nuvex.so] PATH...\n", argv[0]);
        return 2;
    }

    tess::host_api* host = tess::tools::load_host_api(library);
    if (!host) return 2;
    // Binding first, as the R package library does before any dataset call.
    if (const auto failure = tess::tools::binding_failure(*host)) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        return 2;
    }

    describer describe(*host);
    bool all_opened = true;
    for (const std::u16string& path : paths) all_opened = describe.describe(path, 0) && all_opened;
    // The library stays loaded until the process ends, as it does under R.
    return all_opened ? 0 : 1;
}
