/*
 * Tests named_args, a map from keys to R values built from a pairlist or a list. Each cell is
 * keyed by its tag, or by its position when it has none, and a later cell with the same key
 * replaces an earlier one. require and find copy an entry into a typed target and by default
 * remove it. require throws on a missing entry or a wrong type; find reports arg_found, arg_absent
 * or arg_wrong_type instead.
 */
#include "r/named_args.h"
#include "r_expect.h"

namespace tess::r::testing {
namespace {

class named_args_test : public embedded_r_test {};

TEST_F(named_args_test, keys_are_tags_or_positions_and_later_cells_win)
{
    protect_counter protect;
    // The untagged 2 is at index 1, so its key is "1"; x = 3 replaces x = 1, leaving two entries.
    SEXP p = protect.protect(eval_r("pairlist(x = 1, 2, x = 3)"));
    named_args args = named_args_from_pairlist(p);
    EXPECT_EQ(args.size(), 2u);
    ASSERT_TRUE(args.contains("x"));
    ASSERT_TRUE(args.contains("1"));
    EXPECT_TRUE(r_equals(args.entries().at("x"), "3"));
    EXPECT_TRUE(r_equals(args.entries().at("1"), "2"));

    EXPECT_TRUE(named_args_from_pairlist(R_NilValue).empty());
    SEXP twelve = protect.protect(eval_r("as.pairlist(c(as.list(1:12), list(13)))"));
    // Thirteen untagged cells: the last has the two-digit key "12".
    EXPECT_TRUE(named_args_from_pairlist(twelve).contains("12"));
}

TEST_F(named_args_test, a_list_reads_like_the_pairlist)
{
    protect_counter protect;
    SEXP l = protect.protect(eval_r("list(x = 1, 2, x = 3)"));
    named_args args = named_args_from_pairlist(l);
    EXPECT_TRUE(r_equals(args.entries().at("x"), "3"));
    EXPECT_TRUE(r_equals(args.entries().at("1"), "2"));
}

TEST_F(named_args_test, require_reports_with_the_exact_texts)
{
    protect_counter protect;
    SEXP p = protect.protect(eval_r("pairlist(dim = c(1, 2), pixel_type = 3L, path = 'p')"));
    named_args args = named_args_from_pairlist(p);

    std::vector<int> dim;
    try {
        // A double vector does not fill a std::vector<int>: std::domain_error carries "incorrect
        // type, argument: " and the name.
        args.require(named_arg{&dim, "dim"});
        FAIL() << "a double vector is not an int vector";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "incorrect type, argument: dim");
    }
    // Taken out of the map even though it was refused.
    EXPECT_FALSE(args.contains("dim"));

    double origin = 0;
    try {
        // An absent name throws std::invalid_argument, and a different text, so callers can tell
        // the two failures apart.
        args.require(named_arg{&origin, "origin_x"});
        FAIL() << "absent";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "missing argument: origin_x");
    }

    int pixel_type = 0;
    args.require(named_arg{&pixel_type, "pixel_type"});
    EXPECT_EQ(pixel_type, 3);
    std::u16string path;
    // false leaves the entry in the map after it is read.
    args.require(named_arg{&path, "path"}, false);
    EXPECT_TRUE(path == u"p");
    // Only the entry read without removal is left.
    EXPECT_EQ(args.size(), 1u);
    EXPECT_TRUE(args.contains("path"));
}

TEST_F(named_args_test, find_gives_found_absent_or_wrong_type)
{
    protect_counter protect;
    SEXP p = protect.protect(eval_r("pairlist(asWKB = 'yes', selected = NA, sr = list('wkt', 4326L), extra = 1i)"));
    named_args args = named_args_from_pairlist(p);

    bool as_wkb = false;
    // Text does not fill a bool, and the target keeps its value. With false the entry stays.
    EXPECT_EQ(args.find(named_arg{&as_wkb, "asWKB"}, false), arg_wrong_type);
    EXPECT_FALSE(as_wkb);
    bool selected = false;
    // A logical NA fills the bool as true.
    EXPECT_EQ(args.find(named_arg{&selected, "selected"}, false), arg_found);
    EXPECT_TRUE(selected);
    bool dencify = true;
    // Absent leaves the default in place.
    EXPECT_EQ(args.find(named_arg{&dencify, "dencify"}), arg_absent);
    EXPECT_TRUE(dencify);
    sr_spec sr;
    // A list of WKT text and an integer fills sr_spec, with the integer as wkid.
    EXPECT_EQ(args.find(named_arg{&sr, "sr"}), arg_found);
    EXPECT_EQ(sr.wkid, 4326);
    SEXP extra = nullptr;
    // A SEXP target takes any R type unconverted.
    EXPECT_EQ(args.find(named_arg{&extra, "extra"}), arg_found);
    EXPECT_EQ(TYPEOF(extra), CPLXSXP);
    // sr and extra were removed by default; asWKB and selected were read with false, so they stay.
    EXPECT_EQ(args.size(), 2u);
}

} // namespace
} // namespace tess::r::testing
