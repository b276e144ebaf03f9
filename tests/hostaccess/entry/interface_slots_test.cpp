// The slot order of the interfaces shared by the two libraries: each
// operation sits where the other library calls it, and slot 0 is destroy, not
// a two-slot virtual destructor.
#include "dataset_object.h"
#include "host_api.h"
#include "raster_object.h"
#include "table_writer.h"
#include "tool_parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tess {
namespace {

// Under the Itanium ABI a pointer to a virtual member function holds one plus
// the operation's byte offset in the table of virtual operations.
template <class Member>
size_t slot_of(Member member)
{
    // The Itanium ABI lays a member-function pointer out as two words, the function word and a
    // this-adjustment; on any other layout the build stops here instead of the helper reading the
    // wrong bytes.
    static_assert(sizeof(Member) == 2 * sizeof(uintptr_t));
    uintptr_t words[2];
    // There is no conversion from a member pointer to an integer, so its bytes are copied into
    // plain words to be read.
    std::memcpy(words, &member, sizeof words);
    // A virtual operation's word is odd (its offset plus one), while a non-virtual member holds
    // the function's address, whose low bit is expected to be clear; any remainder other than 1
    // means the member is not in the table.
    EXPECT_EQ(words[0] % sizeof(void*), 1u) << "not a virtual operation";
    // Subtracting the marker and dividing by the pointer size gives the slot: on a 64-bit target
    // slot 3 is stored as 1 + 3 * 8 = 25, and (25 - 1) / 8 = 3.
    return (words[0] - 1) / sizeof(void*);
}

TEST(interface_slots, host_api)
{
    // Checked at compile time, so a destructor added to the interface fails the build outright,
    // before any slot check runs.
    static_assert(!std::has_virtual_destructor_v<host_api>);
    // Slot 0 here is host_status; unlike the interfaces checked below, host_api is not expected to
    // have destroy at the front.
    EXPECT_EQ(slot_of(&host_api::host_status), 0u);
    EXPECT_EQ(slot_of(&host_api::make_tool_parameters), 1u);
    EXPECT_EQ(slot_of(&host_api::enumerate_environment), 2u);
    EXPECT_EQ(slot_of(&host_api::proj4_from_wkt), 3u);
    EXPECT_EQ(slot_of(&host_api::proj4_from_wkid), 4u);
    EXPECT_EQ(slot_of(&host_api::wkt_from_proj4), 5u);
    EXPECT_EQ(slot_of(&host_api::last_error), 6u);
    EXPECT_EQ(slot_of(&host_api::dataset_exists), 7u);
    EXPECT_EQ(slot_of(&host_api::delete_dataset), 8u);
    EXPECT_EQ(slot_of(&host_api::open_dataset), 9u);
    EXPECT_EQ(slot_of(&host_api::create_table), 10u);
    EXPECT_EQ(slot_of(&host_api::open_raster), 11u);
    EXPECT_EQ(slot_of(&host_api::create_raster), 12u);
    EXPECT_EQ(slot_of(&host_api::portal_sign_in), 13u);
    EXPECT_EQ(slot_of(&host_api::portal_status), 14u);
}

TEST(interface_slots, dataset_object)
{
    static_assert(!std::has_virtual_destructor_v<dataset_object>);
    // Each check pins one slot, so an operation inserted anywhere but after the last one moves
    // every later slot and fails all of their checks.
    EXPECT_EQ(slot_of(&dataset_object::destroy), 0u);
    EXPECT_EQ(slot_of(&dataset_object::type_name), 1u);
    EXPECT_EQ(slot_of(&dataset_object::is_table), 2u);
    EXPECT_EQ(slot_of(&dataset_object::is_feature_class), 3u);
    EXPECT_EQ(slot_of(&dataset_object::props), 4u);
    EXPECT_EQ(slot_of(&dataset_object::metadata), 5u);
    EXPECT_EQ(slot_of(&dataset_object::shape_info), 6u);
    EXPECT_EQ(slot_of(&dataset_object::sr), 7u);
    EXPECT_EQ(slot_of(&dataset_object::extent), 8u);
    EXPECT_EQ(slot_of(&dataset_object::fields), 9u);
    EXPECT_EQ(slot_of(&dataset_object::children), 10u);
    EXPECT_EQ(slot_of(&dataset_object::select), 11u);
}

TEST(interface_slots, table_writer)
{
    static_assert(!std::has_virtual_destructor_v<table_writer>);
    EXPECT_EQ(slot_of(&table_writer::destroy), 0u);
    EXPECT_EQ(slot_of(&table_writer::add_field), 1u);
    EXPECT_EQ(slot_of(&table_writer::create), 2u);
    EXPECT_EQ(slot_of(&table_writer::set_value), 3u);
    EXPECT_EQ(slot_of(&table_writer::insert_point), 4u);
    EXPECT_EQ(slot_of(&table_writer::insert_shape), 5u);
    EXPECT_EQ(slot_of(&table_writer::store_row), 6u);
    EXPECT_EQ(slot_of(&table_writer::close), 7u);
    EXPECT_EQ(slot_of(&table_writer::last_error), 8u);
}

TEST(interface_slots, raster_object)
{
    static_assert(!std::has_virtual_destructor_v<raster_object>);
    EXPECT_EQ(slot_of(&raster_object::destroy), 0u);
    EXPECT_EQ(slot_of(&raster_object::sr), 1u);
    EXPECT_EQ(slot_of(&raster_object::rasterinfo), 2u);
    EXPECT_EQ(slot_of(&raster_object::attribute_table), 3u);
    EXPECT_EQ(slot_of(&raster_object::update), 4u);
    EXPECT_EQ(slot_of(&raster_object::set_sr), 5u);
    EXPECT_EQ(slot_of(&raster_object::select_block), 6u);
    EXPECT_EQ(slot_of(&raster_object::read_block), 7u);
    EXPECT_EQ(slot_of(&raster_object::write_block), 8u);
    EXPECT_EQ(slot_of(&raster_object::release_block), 9u);
    EXPECT_EQ(slot_of(&raster_object::commit), 10u);
    EXPECT_EQ(slot_of(&raster_object::save_as), 11u);
    EXPECT_EQ(slot_of(&raster_object::clone), 12u);
}

TEST(interface_slots, tool_parameters)
{
    static_assert(!std::has_virtual_destructor_v<tool_parameters>);
    EXPECT_EQ(slot_of(&tool_parameters::destroy), 0u);
    EXPECT_EQ(slot_of(&tool_parameters::inputs), 1u);
    EXPECT_EQ(slot_of(&tool_parameters::outputs), 2u);
    EXPECT_EQ(slot_of(&tool_parameters::set_output), 3u);
}

// offsetof only orders the fields; it does not show that they are adjacent or free of padding.
TEST(interface_records, status_record_field_order)
{
    // The R side reads the record directly: message, the four words, folder.
    static_assert(offsetof(host_status_record, message) < offsetof(host_status_record, core_version));
    static_assert(offsetof(host_status_record, core_version) < offsetof(host_status_record, install_dir));
    // Eight bytes for the four words means two bytes per word.
    static_assert(sizeof(host_status_record::core_version) == 8);
    // Every check above is a static_assert, so the body has no runtime assertion; SUCCEED records
    // that the test ran.
    SUCCEED();
}

} // namespace
} // namespace tess
