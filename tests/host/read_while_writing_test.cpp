// A store is opened read-only and reopened for update by its first write: a
// cursor reading at that moment goes on, without its open read holding up
// the writer (a GeoPackage's read lock would stop the commits).
#include "writing_test_support.h"

#include <cstdlib>

namespace writing_test {
namespace {

using namespace stelmar::field_type;

// `buffer_first`: the row buffer is made before the insert cursor, that is
// on the dataset the store had before it was reopened for writing.
void store_rows(stelmar::table* table, int count, int first, bool buffer_first = false)
{
    CComPtr<stelmar::insert_cursor> cursor;
    CComPtr<stelmar::row_buffer> buffer;
    if (buffer_first) {
        ASSERT_EQ(table->create_row_buffer(&buffer), S_OK) << error_text();
    }
    ASSERT_EQ(table->insert(VARIANT_TRUE, &cursor), S_OK) << error_text();
    if (!buffer_first) {
        ASSERT_EQ(table->create_row_buffer(&buffer), S_OK) << error_text();
    }
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(buffer->put_value(1, CComVariant(first + i)), S_OK) << error_text();
        ASSERT_EQ(cursor->insert_row(buffer, nullptr), S_OK) << error_text();
    }
    ASSERT_EQ(cursor->flush(), S_OK) << error_text();
}

// Small batches, so that the read is in the middle of its stream; `reader`
// forces one of the readers (empty: the store's own choice).
struct reader_setting {
    explicit reader_setting(const std::string& reader)
    {
        setenv("PLEXCORE_CURSOR_BATCH_ROWS", "100", 1);
        if (!reader.empty()) setenv("PLEXCORE_CURSOR_READER", reader.c_str(), 1);
    }
    ~reader_setting()
    {
        unsetenv("PLEXCORE_CURSOR_BATCH_ROWS");
        unsetenv("PLEXCORE_CURSOR_READER");
    }
};

class read_while_writing : public writing_test, public ::testing::WithParamInterface<const char*> {
protected:
    void read_through_reopen(const std::string& file, const std::string& reader)
    {
        {
            auto workspace = make_store(file);
            store_rows(create_table(workspace, "source", {{"n", integer}}), 3000, 0);
        }
        // The store's handle went with its objects: this opens it afresh, read-only.
        CComPtr<stelmar::cursor> rows;
        {
            reader_setting setting(reader);
            CComQIPtr<stelmar::table> source(open(path(file + "/source")));
            ASSERT_NE(source, nullptr);
            VARIANT_BOOL can_delete = VARIANT_FALSE;
            EXPECT_EQ(CComQIPtr<stelmar::dataset>(source)->get_can_delete(&can_delete), S_OK);
            EXPECT_EQ(can_delete, VARIANT_TRUE);
            ASSERT_EQ(source->search(nullptr, VARIANT_TRUE, &rows), S_OK) << error_text();
        }
        int expected = 0;
        const auto read = [&](int count) {
            for (int i = 0; i < count; ++i) {
                CComPtr<stelmar::row> row;
                if (rows->next_row(&row) != S_OK) return;
                CComVariant value;
                ASSERT_EQ(row->get_value(1, &value), S_OK) << error_text();
                ASSERT_EQ(value.vt, VT_I4);
                EXPECT_EQ(value.lVal, expected);
                ++expected;
            }
        };
        read(250);
        {
            // The first write: its row buffer is made before the reopen.
            store_rows(CComQIPtr<stelmar::table>(open(path(file + "/source"))), 10, 3000, true);
            CComQIPtr<stelmar::workspace> workspace(open(path(file)));
            ASSERT_NE(workspace, nullptr);
            auto target = create_table(workspace, "target", {{"n", integer}});
            ASSERT_NE(target, nullptr);
            store_rows(target, 1500, 0);
        }
        read(100000);
        // The rows stored while reading may or may not be met; those before all are.
        EXPECT_GE(expected, 3000);
        EXPECT_LE(expected, 3010);
        EXPECT_EQ(features_of(*open_plain(path(file)), "target").size(), 1500u);
        EXPECT_EQ(features_of(*open_plain(path(file)), "source").size(), 3010u);
    }
};

TEST_P(read_while_writing, a_cursor_reads_on_through_the_reopen_for_writing)
{
    for (const std::string reader : {"", "features"}) {
        SCOPED_TRACE(reader);
        read_through_reopen((reader.empty() ? "own_" : reader + "_") + GetParam(), reader);
    }
}

INSTANTIATE_TEST_SUITE_P(stores, read_while_writing, ::testing::Values("r.gdb", "r.gpkg"), [](const auto& info) {
    std::string name = info.param;
    return name.substr(name.find('.') + 1);
});

} // namespace
} // namespace writing_test
