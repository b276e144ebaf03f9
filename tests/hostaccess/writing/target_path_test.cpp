// Target paths: their parts, the kind of container they lie in, and the
// read-only test of a folder.
#include "writing/is_read_only.h"
#include "writing/target_path.h"
#include "writing/to_lower_copy.h"

#include "winc/atl.h"
#include "winc/text.h"

#include "../../winc/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

// classify_target_path looks only at the parent and grandparent. A parent named *.gdb, in any
// letter case, gives in_geodatabase alone. A grandparent named *.gdb gives both flags. A path that
// is itself x.gdb, or one three levels below x.gdb, gives neither, and so do other extensions such
// as .gdbx, a bare name, the empty path and the root.
TEST(target_path, classification_by_the_parent_and_grandparent)
{
    const struct {
        const char16_t* path;
        bool in_geodatabase, in_feature_dataset;
    } cases[] = {
        {u"/d/x.gdb/fc", true, false},
        {u"/d/X.GDB/fc", true, false},
        {u"/d/x.gdb/fds/fc", true, true},
        {u"/d/x.Gdb/fds/fc", true, true},
        {u"/d/x.gpkg/fc", false, false},
        {u"/d/x.sqlite/fc", false, false},
        {u"/d/x.gdb", false, false},
        {u"/d/x.gdb/a/b/fc", false, false},
        {u"/d/x.gdbx/fc", false, false},
        {u"fc", false, false},
        {u"", false, false},
        {u"/", false, false},
    };
    for (const auto& c : cases) {
        const target_kind kind = classify_target_path(c.path);
        // The path is streamed as UTF-8 so that a failing case names itself in the output.
        EXPECT_EQ(kind.in_geodatabase, c.in_geodatabase) << winc::utf16_to_utf8(c.path);
        EXPECT_EQ(kind.in_feature_dataset, c.in_feature_dataset) << winc::utf16_to_utf8(c.path);
    }
}

TEST(target_path, parts_of_a_path)
{
    EXPECT_EQ(parent_of(u"/data/out.gdb/roads"), u"/data/out.gdb");
    EXPECT_EQ(parent_of(u"roads"), u"");
    EXPECT_EQ(extension_of(u"/data/OUT.GDB"), u".GDB");
    EXPECT_EQ(extension_of(u"/data/a.tar.gz"), u".gz");
    // A name whose only dot leads it, and "..", have no extension, while a.tar.gz keeps only its
    // last one.
    EXPECT_EQ(extension_of(u"/data/.gdb"), u"");
    EXPECT_EQ(extension_of(u"/data/.."), u"");
    EXPECT_EQ(extension_of(u"/data/plain"), u"");
    // The second argument says whether the extension is dropped from the last element.
    EXPECT_EQ(last_element_of(u"/data/out.gdb", true), u"out");
    EXPECT_EQ(last_element_of(u"/data/out.gpkg", false), u"out.gpkg");
    EXPECT_EQ(last_element_of(u"/data/Z\u00fcrich.gdb", true), u"Z\u00fcrich");
    // Text that is not UTF-16 names no path.
    const char16_t lone_surrogate[] = {u'/', 0xD800, u'x', 0};
    // The 0xD800 high surrogate is followed by 'x' rather than a low surrogate, so converting the
    // path throws CAtlException instead of yielding a part.
    EXPECT_THROW(parent_of(lone_surrogate), CAtlException);
}

TEST(target_path, lower_casing_changes_only_ascii_letters)
{
    EXPECT_EQ(to_lower_copy(u"OUT.GDB"), u"out.gdb");
    EXPECT_EQ(to_lower_copy(u"\u00c4\u0130.SQLite"), u"\u00c4\u0130.sqlite");
    // In ASCII, '[' sits just after 'Z' and '@' just before 'A', so a range test that is off by
    // one would change them.
    EXPECT_EQ(to_lower_copy(u"[@Z]"), u"[@z]");
}

TEST(target_path, read_only_means_no_write_bit_or_no_status)
{
    winc_test::scratch_folder scratch;
    namespace fs = std::filesystem;
    const std::string writable = scratch / "writable";
    const std::string locked = scratch / "locked";
    fs::create_directory(writable);
    fs::create_directory(locked);
    // The folder keeps read and exec rights but loses its write bit.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read);
    const std::string file = scratch.write("file.txt", "x");
    fs::permissions(file, fs::perms::owner_read);

    EXPECT_FALSE(is_read_only(winc::utf8_to_utf16(writable)));
    EXPECT_TRUE(is_read_only(winc::utf8_to_utf16(locked)));
    EXPECT_TRUE(is_read_only(winc::utf8_to_utf16(file)));
    // A path with no status counts as read-only too.
    EXPECT_TRUE(is_read_only(winc::utf8_to_utf16(scratch / "missing")));
    fs::permissions(locked, fs::perms::owner_all);
}

} // namespace
} // namespace tess
