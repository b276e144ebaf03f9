/*
 * Maps a file's extension, compared without regard to case, to the format name the host reports
 * for it.
 */
#include "rasters/raster_format_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace host {

std::string format_for_file(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    // Lower-cased first, so ".TIF" and ".Tif" both match ".tif".
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // An empty extension, as on a name with no dot, means GRID.
    static constexpr std::array<std::pair<const char*, const char*>, 8> named = {{{"", "GRID"},
                                                                                 {".img", "IMAGINE Image"},
                                                                                 {".tif", "TIFF"},
                                                                                 {".tiff", "TIFF"},
                                                                                 {".crf", "CACHE"},
                                                                                 {".jpg", "JPEG"},
                                                                                 {".jp2", "JPEG2000"},
                                                                                 {".mrf", "MRF"}}};
    for (const auto& [suffix, format] : named)
        if (extension == suffix) return format;
    // The extension is not empty here, since "" matched above; substr(1) drops the dot, so
    // "data.Ecw" gives "ECW".
    std::string upper = extension.substr(1);
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return upper;
}

} // namespace host
