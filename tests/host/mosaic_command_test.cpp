// `tessellon mosaic create`: the options it takes into the stored
// definition, and what it refuses without leaving a mosaic behind.
#include "fixtures.h"

#include <cpl_json.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// status stays -1 when the shell cannot be started or the command does not exit normally.
struct command_result {
    int status;
    std::string output; // stdout and stderr
};

command_result run_mosaic_command(const std::string& words)
{
    // The words go through the shell as they stand, so callers wrap paths in single quotes; 2>&1
    // folds stderr into the output.
    const std::string command = std::string(TESS_HOST_DIR) + "/bin/tessellon mosaic " + words + " 2>&1";
    command_result result{-1, {}};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        // The output is read in chunks until fread returns 0, at end of output or on an error.
        for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.output.append(chunk, n);
        const int status = pclose(pipe);
        // Only a normal exit yields its status; a process killed by a signal reads as -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

class mosaic_command : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test runs apart, and remove_all clears what an earlier run
        // with the same id left behind.
        folder_ = std::filesystem::temp_directory_path() / ("mosaic-command-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        fixtures::make_mosaic_tiles(folder_.string());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string tiles() const
    {
        std::string list;
        // Each tile is quoted and preceded by a space, so the list can be appended straight after
        // the other words.
        for (const auto& tile : fixtures::mosaic_tiles) list += " '" + (folder_ / tile.file).string() + "'";
        return list;
    }
    CPLJSONObject definition(const std::string& name) const
    {
        CPLJSONDocument document;
        // A definition that fails to load is recorded as a failure, and the root of the empty
        // document then gives defaults to every lookup.
        EXPECT_TRUE(document.Load((folder_ / "made.gdb/rasters" / (name + ".mosaic.json")).string()));
        return document.GetRoot();
    }

    std::filesystem::path folder_;
};

TEST_F(mosaic_command, stores_the_rule_it_is_given_and_makes_the_geodatabase)
{
    const command_result made =
        run_mosaic_command("create '" + (folder_ / "made.gdb/by_order").string() +
                           "' --method ByAttribute --operator Max --order-field ItemOrder --order-value 2.5 "
                           "--descending --nodata -1" + tiles());
    ASSERT_EQ(made.status, 0) << made.output;
    const CPLJSONObject root = definition("by_order");
    EXPECT_EQ(root.GetInteger("rule/method"), 4);
    EXPECT_EQ(root.GetInteger("rule/operator"), 4);
    EXPECT_EQ(root.GetString("rule/order_field"), "ItemOrder");
    EXPECT_EQ(root.GetDouble("rule/order_value"), 2.5);
    // The default of true makes a missing key fail, so only a stored false passes.
    EXPECT_FALSE(root.GetBool("rule/ascending", true));
    EXPECT_EQ(root.GetDouble("nodata"), -1);
    EXPECT_EQ(root.GetInteger("band_count"), 1);
    EXPECT_EQ(root.GetInteger("pixel_type"), 9);
    EXPECT_EQ(root.GetDouble("cell_size"), 10);

    // A second mosaic of the same geodatabase; a text order value stays text.
    ASSERT_EQ(run_mosaic_command("create '" + (folder_ / "made.gdb/locked").string() +
                                 "' --method LockRaster --lock '3;1' --order-value north" + tiles())
                  .status,
              0);
    EXPECT_EQ(definition("locked").GetString("rule/lock_raster_ids"), "3;1");
    EXPECT_EQ(definition("locked").GetString("rule/order_value"), "north");
    // Without --nodata the stored value comes from the member files.
    EXPECT_EQ(definition("locked").GetDouble("nodata"), fixtures::mosaic_tile_nodata); // the first member's
}

TEST_F(mosaic_command, refuses_what_it_cannot_make)
{
    // The opening quote is closed by the "/m'" each case appends.
    const std::string gdb = "'" + (folder_ / "made.gdb").string();
    const std::string int16 = " '" + (folder_ / "tile_int16.tif").string() + "'";
    const struct {
        std::string words, says;
    } cases[] = {
        {"create " + gdb + "/m' --method Middle" + tiles(), "unknown method Middle"},
        {"create " + gdb + "/m' --operator Median" + tiles(), "unknown operator Median"},
        {"create " + gdb + "/m' --nodata none" + tiles(), "--nodata takes a number"},
        {"create " + gdb + "/m' --order-field", "--order-field needs a value"},
        {"create " + gdb + "/m'", "name the raster files"},
        {"create '" + (folder_ / "plain/m").string() + "'" + tiles(), "does not name a mosaic"},
        {"remove " + gdb + "/m'" + tiles(), "the only command is create"},
        {"create " + gdb + "/m'" + tiles() + int16, "tile_int16.tif has 1 bands of pixel type 6"},
    };
    // Each refused case must exit with 1, say why, and leave no definition of m behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const command_result result = run_mosaic_command(c.words);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
        EXPECT_FALSE(std::filesystem::exists(folder_ / "made.gdb/rasters/m.mosaic.json"));
    }
}

} // namespace
