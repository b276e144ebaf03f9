/*
 * Maps a file extension to a host raster format name through a fixed table, and falls back to the
 * extension itself.
 */
#include "raster/raster_formats.h"

#include <cwctype>

namespace tess {

const std::map<wide_string, wide_string>& raster_format_table()
{
    static const std::map<wide_string, wide_string> table{
        {u"", u"GRID"},          {u".img", u"IMAGINE Image"}, {u".tif", u"TIFF"}, {u".tiff", u"TIFF"},
        {u".crf", u"CACHE"},     {u".jpg", u"JPEG"},          {u".jp2", u"JPEG2000"}, {u".mrf", u"MRF"}};
    return table;
}

wide_string raster_format_for_extension(const wide_string& extension)
{
    wide_string lower = extension;
    // Only the lookup key is lower-cased, so ".TIF" still finds TIFF.
    for (char16_t& unit : lower) unit = char16_t(std::towlower(wint_t(unit)));
    const auto& table = raster_format_table();
    if (const auto found = table.find(lower); found != table.end()) return found->second;
    // For ".dat", not in the table, the result is "DAT". The empty extension is found in the table
    // as GRID, so it never reaches this line.
    wide_string upper = extension.substr(1);
    for (char16_t& unit : upper) unit = char16_t(std::towupper(wint_t(unit)));
    return upper;
}

} // namespace tess
