// Converts spatial references through the host-access library, as the R
// package library asks for them: well-known IDs to PROJ.4, PROJ.4 to WKT and
// back. Binds a fresh process to the installed host first.
//
//   tess-sr-convert [path/to/sablon_nuvex.so] [wkid...]
//
// Without a library path the library is taken from ../lib beside this
// program; without codes 4326 and 32611 are converted. Exits 1 when a
// conversion gives nothing.
#include "tool_library.h"

#include "winc/text.h"


#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// WKT runs to a few hundred characters; its start shows what it is.
std::string shortened(const std::string& text)
{
    constexpr size_t shown = 72;
    return text.size() <= shown ? text : text.substr(0, shown) + "... (" + std::to_string(text.size()) + " chars)";
}

bool show(const char* label, const std::string& text)
{
    std::printf("  %-16s %s\n", label, text.empty() ? "(no result)" : shortened(text).c_str());
    return !text.empty();
}

bool is_code(const char* text)
{
    if (!*text) return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

bool convert_wkid(tess::host_api& host, int32_t wkid)
{
    std::printf("WKID %d\n", wkid);
    const std::string proj4 = host.proj4_from_wkid(wkid);
    bool ok = show("-> PROJ.4", proj4);
    if (!ok) return false;
    const std::string wkt = host.wkt_from_proj4(proj4);
    ok &= show("PROJ.4 -> WKT", wkt);
    const std::string back = host.proj4_from_wkt(wkt);
    ok &= show("WKT -> PROJ.4", back);
    const std::string epsg = host.wkt_from_proj4("EPSG:" + std::to_string(wkid));
    ok &= show("EPSG:n -> WKT", epsg);
    std::printf("  round trip:      %s\n", back == proj4 ? "same PROJ.4 text" : "DIFFERENT");
    return ok && back == proj4;
}

// A PROJ.4 text the caches have not seen goes through GDAL both ways.
bool convert_proj4(tess::host_api& host, const std::string& proj4)
{
    std::printf("PROJ.4 %s\n", proj4.c_str());
    const std::string wkt = host.wkt_from_proj4(proj4);
    bool ok = show("-> WKT", wkt);
    const std::string back = host.proj4_from_wkt(wkt);
    ok &= show("WKT -> PROJ.4", back);
    std::printf("  round trip:      %s\n", back == proj4 ? "same PROJ.4 text" : "DIFFERENT");
    return ok && back == proj4;
}

} // namespace

int main(int argc, char** argv)
{
    std::string library = tess::tools::default_library_path().string();
    std::vector<int32_t> codes;
    for (int i = 1; i < argc; ++i) {
        if (is_code(argv[i]))
            codes.push_back(static_cast<int32_t>(std::strtol(argv[i], nullptr, 10)));
        else if (i == 1)
            library = argv[i];
        else {
            std::fprintf(stderr, "usage: %s [path/to/sablon_nuvex.so] [wkid...]\n", argv[0]);
            return 2;
        }
    }
    if (codes.empty()) codes = {4326, 32611};
    // GDAL reports on stderr every text it cannot read, and "EPSG:n" is one:
    // the projection engine reads it next, so here the report is only noise.
    setenv("CPL_LOG", "/dev/null", 0);

    tess::host_api* host = tess::tools::load_host_api(library);
    if (!host) return 2;
    if (const auto failure = tess::tools::binding_failure(*host)) {
        std::fprintf(stdout, "%s\n", failure->c_str());
        return 1;
    }

    bool ok = true;
    for (int32_t code : codes) ok &= convert_wkid(*host, code);
    ok &= convert_proj4(*host,
                        "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80 +units=m +no_defs");
    return ok ? 0 : 1;
}
