// A where clause is one SQL expression: anything that would end it and run
// SQL of its own is refused, on every store and every path that takes a
// clause, and the store keeps its rows, tables and files; expressions,
// subqueries among them, work as before.
#include "cursor_test_support.h"
#include "writing_test_support.h"

#include <set>

namespace writing_test {
namespace {

using namespace stelmar::field_type;
using host_test::make_filter;

class where_clauses : public writing_test, public ::testing::WithParamInterface<const char*> {
protected:
    // A store this process wrote three rows into, and a second table; the
    // workspace is kept, so the store stays open for writing.
    void SetUp() override
    {
        writing_test::SetUp();
        file_ = std::string("written") + GetParam();
        workspace_ = make_store(file_);
        CComQIPtr<stelmar::table> points(create_feature_class(workspace_, "points", {stelmar::geometry_type::point},
                                                              {{"n", integer}, {"label", string, 10}}));
        create_table(workspace_, "plain", {{"k", integer}});
        CComPtr<stelmar::insert_cursor> cursor;
        CComPtr<stelmar::row_buffer> buffer;
        ASSERT_EQ(points->insert(VARIANT_TRUE, &cursor), S_OK) << error_text();
        ASSERT_EQ(points->create_row_buffer(&buffer), S_OK) << error_text();
        const char16_t* labels[] = {u"a;b", u"it's", u"c"};
        for (LONG n = 1; n <= 3; ++n) {
            ASSERT_EQ(buffer->put_value(2, CComVariant(n)), S_OK);
            ASSERT_EQ(buffer->put_value(3, CComVariant(labels[n - 1])), S_OK);
            ASSERT_EQ(cursor->insert_row(buffer, nullptr), S_OK) << error_text();
        }
        ASSERT_EQ(cursor->flush(), S_OK) << error_text();
        table_ = CComQIPtr<stelmar::table>(open(path(file_ + "/points")));
        ASSERT_TRUE(table_);
    }

    bool sqlite_store() const { return !file_.ends_with(".gdb"); }

    // The ids a search with `where` gives: on the table, or through a
    // selection set of every id (which first reads the matching ids alone).
    // Empty with the failure's text in *failure when the search fails.
    std::vector<LONG> search(const std::u16string& where, bool through_selection, std::string* failure)
    {
        CComPtr<stelmar::cursor> rows;
        HRESULT hr = E_FAIL;
        if (through_selection) {
            CComPtr<stelmar::selection_set> set;
            EXPECT_EQ(table_->select(nullptr, stelmar::selection_kind::ids, stelmar::selection_option::empty,
                                     nullptr, &set),
                      S_OK);
            for (LONG id : {1, 2, 3}) set->add(id);
            hr = set->search(make_filter(u"n", where.c_str()), VARIANT_TRUE, &rows);
        } else {
            hr = table_->search(make_filter(u"n", where.c_str()), VARIANT_TRUE, &rows);
        }
        if (FAILED(hr) || !rows) {
            *failure = error_text();
            return {};
        }
        failure->clear();
        return host_test::ids_of(host_test::read_rows(rows));
    }

    std::set<std::string> files_in_folder() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
            names.insert(entry.path().lexically_relative(folder_).string());
        return names;
    }

    std::string file_;
    CComPtr<stelmar::workspace> workspace_;
    CComQIPtr<stelmar::table> table_;
};

TEST_P(where_clauses, a_clause_that_is_not_one_expression_is_refused_and_changes_nothing)
{
    const std::string attached = path("attached.db");
    const std::string hostile[] = {
        "1=1; DELETE FROM points",
        "1=1; DROP TABLE plain",
        "1=1; ATTACH DATABASE '" + attached + "' AS other",
        "1=1; PRAGMA journal_mode = WAL",
        "n = ';' ; DELETE FROM points",
        "n > 0) OR (1=1",
        "(n > 0",
        "label = 'never closed",
        "\"n > 0",
        "n > 0 ORDER BY n",
        "n > 0 UNION SELECT fid FROM points",
        "n > 0 LIMIT 1",
    };
    const std::set<std::string> files_before = files_in_folder();
    for (const std::string& where : hostile) {
        for (const bool through_selection : {false, true}) {
            SCOPED_TRACE(where + (through_selection ? " (selection set)" : " (table)"));
            std::string failure;
            EXPECT_EQ(search(winc::utf8_to_utf16(where), through_selection, &failure), std::vector<LONG>{});
            EXPECT_NE(failure.find("the where clause '" + where + "' is not one SQL expression: "), std::string::npos)
                << failure;
        }
    }
    // SQLite reads -- and /* as comments; one that runs to the end would
    // hide what the driver appends.
    if (sqlite_store()) {
        for (const char* where : {"n > 0 --", "n > 0 -- closed by nothing", "n > 0 /* open"}) {
            std::string failure;
            EXPECT_EQ(search(winc::utf8_to_utf16(where), false, &failure), std::vector<LONG>{}) << where;
            EXPECT_NE(failure.find("is not one SQL expression: a "), std::string::npos) << failure;
        }
    }

    // Everything is as it was: the rows, the tables, the files.
    EXPECT_EQ(files_in_folder(), files_before);
    std::string failure;
    EXPECT_EQ(search(u"", false, &failure), (std::vector<LONG>{1, 2, 3})) << failure;
    EXPECT_EQ(host_test::children_of(workspace_),
              (std::vector<host_test::child>{{"points", stelmar::dataset_type::feature_class},
                                             {"plain", stelmar::dataset_type::table}}));
    workspace_.Release();
    table_.Release();
    gdal_ptr plain = open_plain(path(file_));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(features_of(*plain, "points").size(), 3u);
    EXPECT_NE(plain->GetLayerByName("plain"), nullptr);
}

TEST_P(where_clauses, one_expression_keeps_working)
{
    struct expression {
        const char* where;
        std::vector<LONG> ids;
        bool sqlite_only = false;
    };
    const expression cases[] = {
        {"n >= 2", {2, 3}},
        {"(n = 1) OR ((n = 3))", {1, 3}},
        {"label = 'a;b'", {1}},
        {"label = 'it''s'", {2}},
        {"\"n\" = 2", {2}},
        {"n IN (SELECT n FROM points WHERE n >= 2)", {2, 3}, true},
        {"n = (SELECT max(n) FROM points ORDER BY n LIMIT 1)", {3}, true},
        {"n >= 2 -- the later rows\n", {2, 3}, true},
        {"n >= 2 /* the later rows */", {2, 3}, true},
        {"n IN (1, 3); ", {}, true}, // the separator still refuses, even last
    };
    for (const expression& c : cases) {
        if (c.sqlite_only && !sqlite_store()) continue;
        for (const bool through_selection : {false, true}) {
            SCOPED_TRACE(std::string(c.where) + (through_selection ? " (selection set)" : " (table)"));
            std::string failure;
            EXPECT_EQ(search(winc::utf8_to_utf16(c.where), through_selection, &failure), c.ids) << failure;
            if (c.ids.empty()) {
                EXPECT_NE(failure.find("is not one SQL expression"), std::string::npos) << failure;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(stores, where_clauses, ::testing::Values(".gpkg", ".sqlite", ".gdb"),
                         [](const auto& info) { return std::string(info.param).substr(1); });

} // namespace
} // namespace writing_test
