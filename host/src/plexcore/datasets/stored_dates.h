// GeoPackage's Arrow stream gives a date cell that no parser takes as day 0
// (1970-01-01), not as null, where the feature read gives null. A cell that
// comes out of the stream as day 0 is read again the feature read's way, so
// that both readers give one answer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class GDALDataset;

namespace host {

class day_zero_check {
public:
    // Rows of `table` in the GeoPackage or SQLite file `store`.
    day_zero_check(std::filesystem::path store, std::string table);
    ~day_zero_check();
    day_zero_check(const day_zero_check&) = delete;
    day_zero_check& operator=(const day_zero_check&) = delete;

    // Whether the feature read of row `fid` gives `field` a value (false:
    // null). The row is read through a dataset of the check's own, opened
    // at the first question: the stream may be using the store's connection
    // on a thread of GDAL's. True when that read cannot tell (a row not
    // committed yet is not seen there).
    bool has_value(int64_t fid, const char* field);

private:
    std::filesystem::path store_;
    std::string table_;
    GDALDataset* dataset_ = nullptr;
    bool opened_ = false;
};

} // namespace host
