// The dataset and field type names: every code inside the tables, the codes
// the host never uses, and codes beyond the tables, which must never be read
// past.
#include "datasets/dataset_type_names.h"
#include "datasets/field_type_names.h"
#include "datasets/host_dataset_object.h"
#include "entry/error_channel.h"

#include "dataset_doubles.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace tess {
namespace {

using testing::fake_dataset;
using testing::make;

TEST(dataset_type_names, codes_give_their_names_and_every_other_code_the_error_name)
{
    // The codes are wider than int so that INT_MIN and INT_MAX fit beside small values. "--" marks
    // codes the host never uses, and 40 and 41 lie just past the table.
    const struct {
        long long code;
        const char* name;
    } cases[] = {
        {0, "<ERROR>"},      {1, "Any"},           {2, "Container"},       {4, "FeatureDataset"},
        {5, "FeatureClass"}, {10, "Table"},        {12, "RasterDataset"},  {25, "--"},
        {29, "MosaicDataset"}, {32, "--"},         {33, "--"},             {35, "StandaloneTable"},
        {39, "ParcelDataset"}, {40, "<ERROR>"},    {41, "<ERROR>"},        {-1, "<ERROR>"},
        {INT_MIN, "<ERROR>"}, {INT_MAX, "<ERROR>"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(dataset_type_name(static_cast<unsigned>(static_cast<int>(c.code))), c.name) << c.code;
    // Forty entries cover codes 0 to 39, so 40 is the first code past the end.
    EXPECT_EQ(dataset_type_names.size(), 40u);
}

TEST(dataset_type_names, of_a_dataset_reads_its_code_and_a_failed_read_counts_as_zero)
{
    // A null dataset gives a null name, not "<ERROR>".
    EXPECT_EQ(dataset_type_name_of(nullptr), nullptr);
    testing::fake_ptr<testing::fake_dataset> dataset = make<fake_dataset>(4);
    EXPECT_STREQ(dataset_type_name_of(dataset), "FeatureDataset");
    dataset->type_answer = E_FAIL;
    // A failed get_type read is taken as code 0, and code 0 names "<ERROR>".
    EXPECT_STREQ(dataset_type_name_of(dataset), "<ERROR>");
}

TEST(dataset_type_names, a_host_that_throws_fails_the_type_name_at_its_boundary)
{
    testing::fake_ptr<testing::fake_dataset> dataset = make<fake_dataset>(4);
    dataset->type_throws = true;
    // dataset_type_name_of lets the host's exception through. The wrapper below catches it at its
    // boundary, gives a null name and writes the error text.
    EXPECT_THROW(dataset_type_name_of(dataset), std::runtime_error);
    dataset_object* object = wrap_dataset(dataset);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->type_name(), nullptr);
    EXPECT_EQ(winc::utf16_to_utf8(com_error_text()), "the host threw in get_type");
    // Releases the wrapper that wrap_dataset returned.
    object->destroy(1);
}

TEST(field_type_names, codes_inside_the_table_give_names_and_the_others_their_number)
{
    const struct {
        LONG code;
        const char16_t* name;
    } cases[] = {
        {0, u"SmallInteger"}, {1, u"Integer"}, {2, u"Single"},  {3, u"Double"},   {4, u"String"},
        {5, u"Date"},         {6, u"OID"},     {7, u"Geometry"}, {8, u"Blob"},    {9, u"Raster"},
        {10, u"GUID"},        {11, u"GlobalID"}, {12, u"XML"},  {13, u"13"},      {-1, u"-1"},
        {INT_MAX, u"2147483647"},
    };
    // Codes 0 to 12 have names. Any other code, negative or very large, gives its decimal number
    // as text.
    for (const auto& c : cases) EXPECT_EQ(field_type_name(c.code), c.name) << c.code;
}

TEST(field_type_names, of_a_field_passes_the_name_on)
{
    testing::fake_ptr<testing::fake_field> field = make<testing::fake_field>(u"OBJECTID", 6);
    CComBSTR name;
    // The field's name goes into the out parameter, while the type name is the return value.
    EXPECT_EQ(field_type_name(field, &name), u"OID");
    EXPECT_EQ(testing::utf8(name), "OBJECTID");
    // A null name pointer is allowed, and the type name comes back just the same.
    EXPECT_EQ(field_type_name(field, nullptr), u"OID");
}

} // namespace
} // namespace tess
