// A selection whose where clause never ends, stopped by the host's cancel
// state (the R side answers it with R's pending interrupt): the selection
// fails, and the host's text says why.
#include "entry/nuvex_host_api.h"

#include "opened_dataset.h"

#include "winc/com.h"
#include "winc/loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace tess {
namespace {

// An interrupt that arrives while the host reads, after it asked a few times.
int questions = 0;
int interrupt_while_reading() { return ++questions > 20 ? 1 : 0; }

class select_cancel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        folder_ = std::filesystem::temp_directory_path() / ("select-cancel-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const std::string command =
            std::string(TESS_FIXTURES_TOOL) + " point-rows-gpkg '" + (folder_ / "points.gpkg").string() + "' 100";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void TearDown() override
    {
        if (set_check_) set_check_(nullptr);
        std::filesystem::remove_all(folder_);
        CoUninitialize();
    }

    // The host's cancel state, as the R side reaches it once the host is bound.
    void set_check(int (*check)())
    {
        HMODULE core = GetModuleHandleW(u"Plexcore.so");
        ASSERT_NE(core, nullptr);
        set_check_ = reinterpret_cast<void (*)(int (*)())>(GetProcAddress(core, "plexcore_set_cancel_check"));
        ASSERT_NE(set_check_, nullptr);
        set_check_(check);
    }

    std::filesystem::path folder_;
    void (*set_check_)(int (*)()) = nullptr;
};

TEST_F(select_cancel, a_where_clause_that_never_ends_fails_at_an_interrupt)
{
    opened_dataset points(wide(folder_ / "points.gpkg" / "points"));
    ASSERT_TRUE(points);
    set_check(&interrupt_while_reading);
    nuvex_host_api_object()->last_error();
    const auto records = points->select(
        {u"count"},
        u"count IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c WHERE x < 0)",
        false, {}, false, 0);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(nuvex_host_api_object()->last_error(), u"reading the rows of 'points' was cancelled");
    EXPECT_GT(questions, 20) << "asked while SQLite ran the clause";
}

} // namespace
} // namespace tess
