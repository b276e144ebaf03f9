// OLE dates to seconds since 1970, on both sides of both epochs.
#include "selection/ole_date.h"
#include "record_contents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tess {
namespace {

// Day 25569 is 1970-01-01, and each day is 86400 seconds. In the last case, 0.999999 of a day is
// 86399.91 seconds, which rounds to a whole day.
TEST(ole_date_to_seconds, days_and_time_of_day)
{
    struct date_case {
        double date;
        double seconds;
    };
    const date_case cases[] = {
        {25569.0, 0.0},                   // 1970-01-01 00:00
        {25569.5, 43200.0},               // 1970-01-01 12:00
        {25568.75, -86400.0 + 64800.0},   // 1969-12-31 18:00
        {25570.25, 86400.0 + 21600.0},
        {0.0, -25569.0 * 86400.0},        // 1899-12-30
        {-1.25, -25570.0 * 86400.0 + 21600.0}, // 1899-12-29 06:00: the fraction counts forward
        {45000.999999, 45000.0 * 86400.0 - 25569.0 * 86400.0 + 86400.0}, // rounds to the next second
    };
    for (const date_case& c : cases) EXPECT_EQ(ole_date_to_seconds(c.date), c.seconds) << c.date;
}

TEST(ole_date_to_seconds, nan_passes_through_with_its_bits)
{
    const double na = std::bit_cast<double>(testing::real_na_bits);
    // A NaN input keeps its exact bit pattern, checked through bits_of.
    EXPECT_EQ(testing::bits_of(ole_date_to_seconds(na)), testing::real_na_bits);
}

TEST(ole_date_to_seconds, days_outside_the_32_bit_range_are_na)
{
    // Day counts of 1e12, -1e12 and infinity are too large for a 32-bit range and give the NA
    // pattern.
    EXPECT_EQ(testing::bits_of(ole_date_to_seconds(1e12)), testing::real_na_bits);
    EXPECT_EQ(testing::bits_of(ole_date_to_seconds(-1e12)), testing::real_na_bits);
    EXPECT_EQ(testing::bits_of(ole_date_to_seconds(std::numeric_limits<double>::infinity())), testing::real_na_bits);
}

} // namespace
} // namespace tess
