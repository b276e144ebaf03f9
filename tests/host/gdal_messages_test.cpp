// GDAL's and PROJ's messages raised in the host's work never reach the
// process's handler (which prints them): the failures among them are in the
// error text of the call that failed, also when they come from a thread of
// GDAL's own. Debug messages go on to the process's handler when CPL_DEBUG
// asks for them.
#include "cursor_test_support.h"
#include "writing_test_support.h"

#include <cpl_conv.h>
#include <cpl_error.h>

#include <fstream>
#include <functional>
#include <mutex>

namespace writing_test {
namespace {

using host_test::make_filter;
using host_test::read_rows;

// The process's handler while a test runs: what reaches it, by class.
struct reached {
    std::mutex lock;
    std::vector<std::string> messages;
    std::vector<std::string> debug;
};
reached& seen()
{
    static reached instance;
    return instance;
}
void CPL_STDCALL record(CPLErr level, CPLErrorNum, const char* message)
{
    std::lock_guard guard(seen().lock);
    (level == CE_Debug ? seen().debug : seen().messages).emplace_back(message ? message : "");
}

class gdal_messages : public writing_test {
protected:
    void SetUp() override
    {
        writing_test::SetUp();
        GDALAllRegister();
        previous_ = CPLSetErrorHandler(record);
    }
    void TearDown() override
    {
        CPLSetErrorHandler(previous_);
        CPLSetConfigOption("CPL_DEBUG", nullptr);
        writing_test::TearDown();
    }

    // What reaches the process's handler while `host_work` runs.
    std::vector<std::string> printed_by(const std::function<void()>& host_work, std::vector<std::string>* debug = nullptr)
    {
        {
            std::lock_guard guard(seen().lock);
            seen().messages.clear();
            seen().debug.clear();
        }
        host_work();
        std::lock_guard guard(seen().lock);
        if (debug) *debug = seen().debug;
        return seen().messages;
    }

    // A GeoPackage made by GDAL with rows, one of them a date no parser takes.
    std::string make_points(int rows = 3)
    {
        const std::string file = path("points.gpkg");
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
        gdal_ptr made(driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = made->CreateLayer("points", nullptr, wkbPoint, nullptr);
        OGRFieldDefn n("n", OFTInteger), day("day", OFTDateTime);
        layer->CreateField(&n);
        layer->CreateField(&day);
        made->StartTransaction();
        for (int i = 0; i < rows; ++i) {
            OGRFeature row(layer->GetLayerDefn());
            row.SetField("n", i);
            row.SetField("day", "2020-01-02T03:04:05Z");
            EXPECT_EQ(layer->CreateFeature(&row), OGRERR_NONE);
        }
        made->CommitTransaction();
        // The last row: GeoPackage's stream reads all batches after its first
        // on a thread of its own.
        made->ExecuteSQL(("UPDATE points SET day = 'garbage' WHERE n = " + std::to_string(rows - 1)).c_str(), nullptr,
                         nullptr);
        return file;
    }

    CComPtr<stelmar::spatial_reference_factory> references()
    {
        return create<stelmar::spatial_reference_factory>(stelmar::clsid::spatial_reference_factory);
    }

    CPLErrorHandler previous_ = nullptr;
};

TEST_F(gdal_messages, failures_go_into_the_calls_error_text_and_nothing_is_printed)
{
    const std::string points = make_points();
    std::ofstream(path("junk.gpkg")) << "not a GeoPackage";
    const struct {
        const char* name;
        std::function<HRESULT()> call;
        const char* in_text; // GDAL's or PROJ's words in the error text
    } failures[] = {
        {"a file no driver reads", [&] { HRESULT hr = S_OK; open(path("junk.gpkg"), &hr); return hr; },
         "not recognized as a supported file format"},
        {"WKT that is cut short",
         [&] {
             CComPtr<stelmar::spatial_reference> made;
             return references()->create_from_text(CComBSTR(u"GEOGCS[\"x\""), nullptr, &made);
         },
         "missing"},
        {"a factory code no authority knows",
         [&] {
             CComPtr<stelmar::spatial_reference> made;
             return references()->create_from_factory_code(987654, &made);
         },
         "987654"},
        {"a where clause naming no field",
         [&] {
             CComPtr<stelmar::cursor> rows;
             return CComQIPtr<stelmar::table>(open(points + "/points"))
                 ->search(make_filter(u"n", u"nosuch > 1"), VARIANT_TRUE, &rows);
         },
         "no such column: nosuch"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        HRESULT hr = S_OK;
        EXPECT_EQ(printed_by([&] { hr = f.call(); }), std::vector<std::string>{});
        EXPECT_LT(hr, 0);
        const std::string text = error_text();
        EXPECT_NE(text.find(f.in_text), std::string::npos) << text;
    }
}

TEST_F(gdal_messages, warnings_of_work_that_succeeds_are_not_printed)
{
    // Enough rows for GeoPackage's Arrow stream to read ahead on a thread of
    // its own.
    const int rows = 20000;
    const std::string points = make_points(rows);
    setenv("PLEXCORE_CURSOR_BATCH_ROWS", "1000", 1);
    const struct {
        const char* name;
        std::function<void()> work;
    } successes[] = {
        {"a GeoPackage named .sqlite", [&] { make_store("named.sqlite"); }},
        {"reading a date no parser takes, through each reader",
         [&] {
             for (const char* reader : {"arrow", "features"}) {
                 host_test::choose_reader(reader);
                 CComPtr<stelmar::cursor> cursor;
                 ASSERT_EQ(CComQIPtr<stelmar::table>(open(points + "/points"))
                               ->search(make_filter(u"n,day"), VARIANT_TRUE, &cursor),
                           S_OK);
                 EXPECT_EQ(read_rows(cursor).size(), std::size_t(rows));
             }
             unsetenv("PLEXCORE_CURSOR_READER");
         }},
    };
    for (const auto& s : successes) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(printed_by(s.work), std::vector<std::string>{});
    }
    unsetenv("PLEXCORE_CURSOR_BATCH_ROWS");
}

TEST_F(gdal_messages, debug_messages_reach_the_process_when_asked_for)
{
    const std::string points = make_points();
    std::vector<std::string> debug;
    const auto open_points = [&] { EXPECT_NE(open(points + "/points"), nullptr); };
    EXPECT_EQ(printed_by(open_points, &debug), std::vector<std::string>{});
    EXPECT_EQ(debug, std::vector<std::string>{}) << "CPL_DEBUG is off";
    CPLSetConfigOption("CPL_DEBUG", "ON");
    EXPECT_EQ(printed_by([&] { make_store("debugged.gpkg"); }, &debug), std::vector<std::string>{});
    EXPECT_FALSE(debug.empty()) << "CPL_DEBUG is on";
}

} // namespace
} // namespace writing_test
