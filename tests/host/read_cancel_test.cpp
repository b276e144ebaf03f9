// The host's cancel state stops a read: inside SQLite while a where clause
// that never ends runs, and between batches on every store. A simulated
// interrupt arrives while the read runs; the search fails with a clear text,
// and the store reads as before once nothing asks to stop.
#include "cursor_test_support.h"
#include "host_test_support.h"

#include "fixtures.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace {

using namespace host_test;

// An interrupt that arrives after the host has asked `calm` times.
std::atomic<int> questions{0};
std::atomic<int> calm{-1}; // -1: never
int simulated_interrupt()
{
    const int asked = questions.fetch_add(1);
    return calm.load() >= 0 && asked >= calm.load() ? 1 : 0;
}

using set_check_fn = void (*)(int (*)());

// A recursive common table expression that never yields and never ends:
// from the first row on, and after the first row (the first row is read
// before the others, through another statement, and by GeoPackage's Arrow
// stream on a connection and thread of GDAL's own).
constexpr const char16_t* forever =
    u"count IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c WHERE x < 0)";
constexpr const char16_t* forever_after_the_first =
    u"count = 0 OR count IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c "
    u"WHERE x < 0)";

class read_cancel : public dataset_test, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        dataset_test::SetUp();
        choose_reader(GetParam());
        set_check_ = reinterpret_cast<set_check_fn>(
            dlsym(dlopen(plexcore_path.c_str(), RTLD_NOW | RTLD_NOLOAD), "plexcore_set_cancel_check"));
        ASSERT_NE(set_check_, nullptr) << "Plexcore is loaded by the utilities";
        interrupt_after(-1);
        set_check_(&simulated_interrupt);
    }

    void TearDown() override
    {
        if (set_check_) set_check_(nullptr);
        unsetenv("PLEXCORE_CURSOR_READER");
        dataset_test::TearDown();
    }

    static void interrupt_after(int asked)
    {
        questions = 0;
        calm = asked;
    }

    // The rows a search gives, or the failure's text in *failure.
    std::size_t rows_of(stelmar::table* table, const char16_t* where, bool through_selection, std::string* failure)
    {
        CComPtr<stelmar::cursor> rows;
        HRESULT hr = E_FAIL;
        if (through_selection) {
            CComPtr<stelmar::selection_set> set;
            EXPECT_EQ(table->select(nullptr, stelmar::selection_kind::ids, stelmar::selection_option::empty, nullptr,
                                    &set),
                      S_OK);
            for (LONG id = 1; id <= 300; ++id) set->add(id);
            hr = set->search(make_filter(u"count", where), VARIANT_TRUE, &rows);
        } else {
            hr = table->search(make_filter(u"count", where), VARIANT_TRUE, &rows);
        }
        failure->clear();
        if (FAILED(hr)) {
            *failure = error_text();
            return 0;
        }
        std::size_t count = 0;
        for (;;) {
            CComPtr<stelmar::row> row;
            hr = rows->next_row(&row);
            if (hr != S_OK) break;
            ++count;
        }
        if (FAILED(hr)) *failure = error_text();
        return count;
    }

    set_check_fn set_check_ = nullptr;
};

TEST_P(read_cancel, a_where_clause_that_never_ends_stops_at_an_interrupt)
{
    const std::string store = path("points.gpkg");
    fixtures::make_point_rows(store, "GPKG", 300);
    CComQIPtr<stelmar::table> table(open(store + "/points"));
    ASSERT_TRUE(table);
    for (const char16_t* where : {forever, forever_after_the_first}) {
        for (const bool through_selection : {false, true}) {
            SCOPED_TRACE(std::string(through_selection ? "selection set, " : "table, ") + winc::utf16_to_utf8(where));
            // The read asks a few times before SQLite starts on the clause:
            // the interrupt comes while SQLite runs it.
            interrupt_after(20);
            std::string failure;
            EXPECT_LE(rows_of(table, where, through_selection, &failure), 1u);
            EXPECT_EQ(failure, "reading the rows of 'points' was cancelled");
            EXPECT_GT(questions.load(), 20) << "SQLite asked while it ran";
            // Nothing asks to stop any more: the store reads as before.
            interrupt_after(-1);
            EXPECT_EQ(rows_of(table, u"count >= 100", through_selection, &failure), 200u) << failure;
        }
    }
}

TEST_P(read_cancel, every_store_stops_between_batches)
{
    for (const char* driver : {"GPKG", "OpenFileGDB"}) {
        SCOPED_TRACE(driver);
        const std::string store = path(std::string("many") + (driver[0] == 'G' ? ".gpkg" : ".gdb"));
        fixtures::make_point_rows(store, driver, 3000);
        CComQIPtr<stelmar::table> table(open(store + "/points"));
        ASSERT_TRUE(table);
        setenv("PLEXCORE_CURSOR_BATCH_ROWS", "100", 1);
        interrupt_after(3);
        std::string failure;
        EXPECT_LT(rows_of(table, nullptr, false, &failure), 3000u);
        EXPECT_EQ(failure, "reading the rows of 'points' was cancelled");
        unsetenv("PLEXCORE_CURSOR_BATCH_ROWS");
        interrupt_after(-1);
        EXPECT_EQ(rows_of(table, nullptr, false, &failure), 3000u) << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(readers, read_cancel, ::testing::Values("", "features", "arrow"), [](const auto& info) {
    return std::string(*info.param ? info.param : "chosen");
});

} // namespace
