// Date cells that do not parse read as null through both readers, as the
// feature loop has always read them; real dates, the first day of 1970
// among them, read as the dates they are.
#include "cursor_test_support.h"
#include "writing_test_support.h"

#include <bit>
#include <cstdint>

namespace writing_test {
namespace {

using host_test::choose_reader;
using host_test::make_filter;
using host_test::read_rows;

// Runs reads through a chosen cursor reader over a GeoPackage written by GDAL directly, outside
// the host.
class date_cells : public writing_test {
protected:
    // A GeoPackage with a date and a date-time column; the cells of rows 2
    // and 3 are texts no date parser takes.
    std::string make_store_with_broken_dates()
    {
        const std::string file = path("dates.gpkg");
        GDALAllRegister();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
        // Zero raster size with GDT_Unknown creates a dataset that holds only vector layers.
        gdal_ptr made(driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = made->CreateLayer("stamps", nullptr, wkbNone, nullptr);
        OGRFieldDefn day("day", OFTDate), stamp("stamp", OFTDateTime);
        EXPECT_EQ(layer->CreateField(&day), OGRERR_NONE);
        EXPECT_EQ(layer->CreateField(&stamp), OGRERR_NONE);
        const char* cells[][2] = {{"2024-02-29", "2024-02-29T13:45:30Z"},
                                  {"garbage", "not a time"},
                                  {"", "2024-99"},
                                  {"1970-01-01", "1970-01-01T00:00:00Z"}};
        // Each row is created empty first, then its texts are written by raw SQL. This puts the
        // unparsable strings in the file as they are, instead of passing them through OGR's date
        // fields.
        for (const auto& row : cells) {
            OGRFeature feature(layer->GetLayerDefn());
            EXPECT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
            // The fid that CreateFeature assigned picks the row for the UPDATE.
            const std::string sql = "UPDATE stamps SET day = '" + std::string(row[0]) + "', stamp = '" + row[1] +
                                    "' WHERE fid = " + std::to_string(feature.GetFID());
            made->ExecuteSQL(sql.c_str(), nullptr, nullptr);
        }
        return file;
    }

    std::vector<host_test::row_values> read_with(const std::string& file, const char* reader)
    {
        // PLEXCORE_CURSOR_READER is unset after the read, so no reader choice carries into the
        // next read or test.
        choose_reader(reader);
        CComPtr<stelmar::cursor> rows;
        CComQIPtr<stelmar::table> table(open(file + "/stamps"));
        EXPECT_TRUE(table);
        EXPECT_EQ(table->search(make_filter(u"day,stamp"), VARIANT_TRUE, &rows), S_OK) << error_text();
        // A failed search gives an empty list, which the caller's row-count assertion then
        // reports.
        auto read = rows ? read_rows(rows) : std::vector<host_test::row_values>{};
        unsetenv("PLEXCORE_CURSOR_READER");
        return read;
    }
};

TEST_F(date_cells, cells_that_do_not_parse_read_as_null_through_both_readers)
{
    const std::string file = make_store_with_broken_dates();
    // OLE dates count days from 1899-12-30. 1970-01-01 is day 25569, and 2024-02-29 is 25569 +
    // 19723 days to 2024-01-01 + 59 = 45351.
    const double leap_day = 45351.0, day_zero_of_1970 = 25569.0;
    // 13:45:30 is 49530 seconds, about 0.57326 of a day.
    const double leap_stamp = leap_day + (13 * 3600 + 45 * 60 + 30) / 86400.0;
    const struct {
        // 0 can mark null here only because no expected date is OLE day 0, 1899-12-30.
        double day, stamp; // 0: null
    } expected[] = {{leap_day, leap_stamp}, {0, 0}, {0, 0}, {day_zero_of_1970, day_zero_of_1970}};
    for (const char* reader : {"features", "arrow"}) {
        SCOPED_TRACE(reader);
        const auto rows = read_with(file, reader);
        ASSERT_EQ(rows.size(), std::size(expected));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            // Index 0 of each row is skipped; the requested day and stamp columns sit at 1 and 2.
            const CComVariant& day = rows[i][1];
            const CComVariant& stamp = rows[i][2];
            if (expected[i].day == 0) {
                EXPECT_EQ(day.vt, VT_NULL);
                EXPECT_EQ(stamp.vt, VT_NULL);
                continue;
            }
            ASSERT_EQ(day.vt, VT_DATE);
            ASSERT_EQ(stamp.vt, VT_DATE);
            EXPECT_DOUBLE_EQ(day.date, expected[i].day);
            // The whole-day value is compared exactly. The stamp carries a binary fraction of a
            // day, so it gets a tolerance of 1e-9 days, about 86 microseconds.
            EXPECT_NEAR(stamp.date, expected[i].stamp, 1e-9);
        }
    }
}

// Stamps of whole seconds: the Arrow reader's millisecond counts and the
// feature loop's broken-down times give the same OLE dates to the bit, on
// both sides of day 0 and of 1970, at both ends of a day, in a GeoPackage and
// in a file geodatabase (whose driver reads times before 1970 a second late).
TEST_F(date_cells, whole_second_stamps_read_alike_to_the_bit_through_both_readers)
{
    // The stamps lie on both sides of OLE day 0 (1899-12-30) and of 1970-01-01, and include
    // 00:00:00 and 23:59:59, where rounding a day fraction could tip into the next day.
    const char* stamps[] = {"1850-03-04T05:06:07Z", "1850-01-01T00:00:00Z", "1850-01-01T00:00:01Z",
                            "1899-12-29T06:00:00Z", "1899-12-30T00:00:00Z", "1899-12-30T23:59:59Z",
                            "1900-06-15T23:59:58Z", "1969-12-31T00:00:00Z", "1969-12-31T23:59:59Z",
                            "1970-01-01T00:00:01Z", "2024-02-29T13:45:30Z", "2099-12-31T12:00:00Z"};
    struct store {
        const char* driver;
        const char* file;
    };
    for (const store& s : {store{"GPKG", "stamps.gpkg"}, store{"OpenFileGDB", "stamps.gdb"}}) {
        SCOPED_TRACE(s.driver);
        const std::string file = path(s.file);
        {
            GDALAllRegister();
            gdal_ptr made(GetGDALDriverManager()->GetDriverByName(s.driver)->Create(file.c_str(), 0, 0, 0,
                                                                                     GDT_Unknown, nullptr));
            ASSERT_TRUE(made);
            OGRLayer* layer = made->CreateLayer("stamps", nullptr, wkbNone, nullptr);
            ASSERT_TRUE(layer);
            OGRFieldDefn day("day", OFTDate), stamp("stamp", OFTDateTime);
            ASSERT_EQ(layer->CreateField(&day), OGRERR_NONE);
            ASSERT_EQ(layer->CreateField(&stamp), OGRERR_NONE);
            for (const char* text : stamps) {
                OGRFeature feature(layer->GetLayerDefn());
                feature.SetField("stamp", text);
                // The first ten characters of each stamp are its YYYY-MM-DD date.
                feature.SetField("day", std::string(text, 10).c_str());
                ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
            }
        }
        const auto loop = read_with(file, "features");
        const auto arrow = read_with(file, "arrow");
        ASSERT_EQ(loop.size(), std::size(stamps));
        ASSERT_EQ(arrow.size(), loop.size());
        for (std::size_t i = 0; i < loop.size(); ++i) {
            SCOPED_TRACE(stamps[i]);
            // Comparing bit patterns through bit_cast fails on any difference of even one unit in
            // the last place, which EXPECT_DOUBLE_EQ would let through.
            for (std::size_t field : {1, 2}) {
                ASSERT_EQ(loop[i][field].vt, VT_DATE);
                ASSERT_EQ(arrow[i][field].vt, VT_DATE);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(arrow[i][field].date),
                          std::bit_cast<std::uint64_t>(loop[i][field].date));
            }
        }
    }
}

} // namespace
} // namespace writing_test
