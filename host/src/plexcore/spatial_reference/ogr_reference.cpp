#include "ogr_reference.h"

#include "proj_database.h"
#include "quiet_gdal_errors.h"
#include "reference_memo.h"

#include <cpl_conv.h>
#include <ogr_srs_api.h>

#include <cstring>
#include <optional>
#include <string_view>

namespace plexcore {
namespace {

bool same_authority(const char* a, const std::string& b) { return a != nullptr && EQUAL(a, b.c_str()); }

// The code when the bare code leads back to `authority`; 0 otherwise.
LONG round_trip_code(const char* authority, const char* code_text)
{
    const std::optional<LONG> code = positive_code(code_text);
    if (!code) return 0;
    const std::optional<std::string> owner = authority_of_code(*code);
    return owner && same_authority(authority, *owner) ? *code : 0;
}

// PROJ rates a match 70 and more only when the systems are equivalent (the
// rest of the scale is about names). The best rated wins, EPSG among equals.
// A code is a claim about the data: where two codes share the best rank,
// neither is claimed (0), as when nothing matches.
constexpr int equivalent_confidence = 70;

LONG identified_code(const OGRSpatialReference& srs)
{
    int count = 0;
    int* confidence = nullptr;
    OGRSpatialReferenceH* matches = srs.FindMatches(nullptr, &count, &confidence);
    LONG code = 0;
    bool tied = false;
    int best = equivalent_confidence - 1;
    bool best_is_epsg = false;
    for (int i = 0; i < count; ++i) {
        const OGRSpatialReference* match = OGRSpatialReference::FromHandle(matches[i]);
        const char* authority = match->GetAuthorityName(nullptr);
        const bool epsg = same_authority(authority, "EPSG");
        if (confidence[i] < best || (confidence[i] == best && best_is_epsg && !epsg)) continue;
        const LONG found = round_trip_code(authority, match->GetAuthorityCode(nullptr));
        if (found == 0) continue;
        if (confidence[i] == best && epsg == best_is_epsg) {
            tied = tied || found != code;
            continue;
        }
        code = found;
        tied = false;
        best = confidence[i];
        best_is_epsg = epsg;
    }
    OSRFreeSRSArray(matches);
    CPLFree(confidence);
    return tied ? 0 : code;
}

std::optional<std::string> export_wkt(const OGRSpatialReference& srs, const char* format)
{
    const char* const options[] = {format, "MULTILINE=NO", nullptr};
    char* text = nullptr;
    const OGRErr result = srs.exportToWkt(&text, options);
    std::optional<std::string> wkt;
    if (result == OGRERR_NONE && text != nullptr && *text != '\0') wkt = std::string(text);
    CPLFree(text);
    return wkt;
}

std::string export_host_wkt(const OGRSpatialReference& srs)
{
    for (const char* format : {"FORMAT=WKT1_ESRI", "FORMAT=WKT1_GDAL", "FORMAT=WKT2_2019"})
        if (std::optional<std::string> wkt = export_wkt(srs, format)) return std::move(*wkt);
    return {};
}

// WKT 2 states every part of a definition that the derived answers read and
// needs no database lookup to write.
std::optional<std::string> memo_key(const OGRSpatialReference& srs) { return export_wkt(srs, "FORMAT=WKT2_2019"); }

} // namespace

std::unique_ptr<OGRSpatialReference> new_ogr_reference()
{
    auto srs = std::make_unique<OGRSpatialReference>();
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

std::unique_ptr<OGRSpatialReference> ogr_reference_from_code(LONG code, std::string& error)
{
    const std::optional<std::string> authority = authority_of_code(code);
    if (!authority) {
        error = "no spatial reference has the factory code " + std::to_string(code);
        return nullptr;
    }
    const quiet_gdal_errors quiet;
    auto srs = new_ogr_reference();
    if (*authority == "EPSG") {
        if (srs->importFromEPSG(code) == OGRERR_NONE) return srs;
    } else if (const std::optional<std::string> wkt = crs_wkt_from_database(*authority, code)) {
        if (srs->importFromWkt(wkt->c_str()) == OGRERR_NONE) return srs;
    }
    error = quiet.message_or(("GDAL cannot use the spatial reference " + *authority + ":" +
                              std::to_string(code)).c_str());
    return nullptr;
}

std::unique_ptr<OGRSpatialReference> ogr_reference_from_wkt(const std::string& wkt, std::string& error)
{
    const quiet_gdal_errors quiet;
    auto srs = new_ogr_reference();
    // PROJ's reader tells the host's dialect from OGC WKT by itself, so no
    // morph is needed before or after.
    if (!wkt.empty() && srs->importFromWkt(wkt.c_str()) == OGRERR_NONE && !srs->IsEmpty()) return srs;
    error = "the text is not a WKT spatial reference: " + quiet.message_or("empty text");
    return nullptr;
}

LONG factory_code_of(const OGRSpatialReference& srs)
{
    if (srs.IsEmpty()) return 0;
    const quiet_gdal_errors quiet;
    const LONG own = round_trip_code(srs.GetAuthorityName(nullptr), srs.GetAuthorityCode(nullptr));
    if (own != 0) return own;
    static reference_memo<LONG> identified;
    const std::optional<std::string> key = memo_key(srs);
    return key ? identified.get(*key, [&srs] { return identified_code(srs); }) : identified_code(srs);
}

std::string host_wkt(const OGRSpatialReference& srs)
{
    if (srs.IsEmpty()) return {};
    const quiet_gdal_errors quiet;
    static reference_memo<std::string> exported;
    const std::optional<std::string> key = memo_key(srs);
    return key ? exported.get(*key, [&srs] { return export_host_wkt(srs); }) : export_host_wkt(srs);
}

} // namespace plexcore
