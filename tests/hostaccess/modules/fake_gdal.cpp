// A stand-in for GDAL's OSR functions, loaded by file name as GDAL is, that
// counts what the conversions do with it. Built in variants:
//   FAKE_GDAL_CONFIG          CPLGetConfigOption and CPLSetConfigOption
//   FAKE_GDAL_PROJ4_IMPORT    OSRImportFromProj4 and OSRExportToWkt
//   FAKE_GDAL_NO_VSIFREE      without the required VSIFree
// A WKT starting "BAD" imports but cannot be exported; a PROJ.4 text must
// start "+proj" to import. The fake_gdal_* functions steer and read it.
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct fake_srs {
    std::string text;
};

int live_handles = 0;
int live_texts = 0;
int imports = 0;
int morph_calls = 0;
int config_sets = 0;
bool morph_throws = false;
std::string proj4_result = "+proj=longlat +datum=WGS84 +no_defs";
std::string wkt_result; // empty: derived from the imported text

char* new_text(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    ++live_texts;
    return copy;
}

int morph(void*)
{
    ++morph_calls;
    if (morph_throws) throw std::runtime_error("morph failed");
    return 0;
}

} // namespace

FAKE_EXPORT void* OSRNewSpatialReference(const char*)
{
    ++live_handles;
    return new fake_srs;
}

FAKE_EXPORT void OSRDestroySpatialReference(void* handle)
{
    if (!handle) return;
    --live_handles;
    delete static_cast<fake_srs*>(handle);
}

FAKE_EXPORT int OSRImportFromWkt(void* handle, char** text)
{
    ++imports;
    static_cast<fake_srs*>(handle)->text = *text;
    return 0;
}

FAKE_EXPORT int OSRExportToProj4(void* handle, char** text)
{
    const bool bad = static_cast<fake_srs*>(handle)->text.rfind("BAD", 0) == 0;
    *text = new_text(bad ? "" : proj4_result); // GDAL hands out an empty text on failure
    return bad ? 5 : 0;
}

#ifndef FAKE_GDAL_NO_VSIFREE
FAKE_EXPORT void VSIFree(void* text)
{
    if (!text) return;
    --live_texts;
    std::free(text);
}
#endif

FAKE_EXPORT int OSRMorphFromESRI(void* handle) { return morph(handle); }
FAKE_EXPORT int OSRMorphToESRI(void* handle) { return morph(handle); }

#ifdef FAKE_GDAL_PROJ4_IMPORT
FAKE_EXPORT int OSRImportFromProj4(void* handle, const char* text)
{
    ++imports;
    if (std::strncmp(text, "+proj", 5) != 0) return 5;
    static_cast<fake_srs*>(handle)->text = text;
    return 0;
}

FAKE_EXPORT int OSRExportToWkt(void* handle, char** text)
{
    *text = new_text(wkt_result.empty() ? "FAKECS[\"" + static_cast<fake_srs*>(handle)->text + "\"]" : wkt_result);
    return 0;
}
#endif

#ifdef FAKE_GDAL_CONFIG
namespace {
std::map<std::string, std::string> options;
}

// As GDAL does, an option not set is read from the environment.
FAKE_EXPORT const char* CPLGetConfigOption(const char* key, const char* default_value)
{
    if (auto found = options.find(key); found != options.end()) return found->second.c_str();
    if (const char* value = std::getenv(key)) return value;
    return default_value;
}

FAKE_EXPORT void CPLSetConfigOption(const char* key, const char* value)
{
    ++config_sets;
    if (value)
        options[key] = value;
    else
        options.erase(key);
}
#endif

FAKE_EXPORT int fake_gdal_live_handles() { return live_handles; }
FAKE_EXPORT int fake_gdal_live_texts() { return live_texts; }
FAKE_EXPORT int fake_gdal_imports() { return imports; }
FAKE_EXPORT int fake_gdal_morph_calls() { return morph_calls; }
FAKE_EXPORT int fake_gdal_config_sets() { return config_sets; }
FAKE_EXPORT void fake_gdal_set_morph_throws(bool throws) { morph_throws = throws; }
FAKE_EXPORT void fake_gdal_set_proj4(const char* text) { proj4_result = text; }
FAKE_EXPORT void fake_gdal_set_wkt(const char* text) { wkt_result = text; }
