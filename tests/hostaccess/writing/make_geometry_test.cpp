// make_geometry over a test-double factory: the calls and their order, and
// what each failure leaves.
#include "fake_geometry.h"
#include "writing/make_geometry.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using namespace tess::testing;

// For every mix of Z, M and spatial reference, the factory is asked once for the requested type
// (3) and the product is emptied first; Z and M awareness are set, to -1 (VARIANT_TRUE), only when
// asked for, and the reference comes last, assigned and never projected, leaving the caller the
// only reference.
TEST(make_geometry, sets_up_the_geometry_of_the_factory_in_order)
{
    struct setup_case {
        bool has_z, has_m, with_sr;
        std::vector<std::string> calls;
    };
    const setup_case cases[] = {
        {false, false, false, {"set_empty"}},
        {true, false, false, {"set_empty", "put_z_aware -1"}},
        {false, true, true, {"set_empty", "put_m_aware -1", "put_spatial_reference"}},
        {true, true, true, {"set_empty", "put_z_aware -1", "put_m_aware -1", "put_spatial_reference"}},
    };
    for (const setup_case& c : cases) {
        fake_factory factory;
        fake_reference sr(4326, u"GEOGCS[]");
        stelmar::geometry* made = nullptr;
        EXPECT_EQ(make_geometry(&factory, 3, c.with_sr ? &sr : nullptr, c.has_z, c.has_m, &made), S_OK);
        EXPECT_EQ(made, static_cast<stelmar::geometry*>(&factory.product));
        EXPECT_EQ(factory.requested, std::vector<LONG>{3});
        EXPECT_EQ(factory.product.calls, c.calls);
        EXPECT_EQ(factory.product.assigned, c.with_sr ? &sr : nullptr);
        EXPECT_EQ(factory.product.projected_into, nullptr) << "assigned, never projected";
        EXPECT_EQ(factory.product.references, 1u) << "one reference, the caller's";
        // That single reference belongs to the caller, who releases it.
        made->Release();
    }
}

// A geometry that does not answer for Z and M awareness still succeeds; only set_empty is called
// on it.
TEST(make_geometry, a_geometry_without_awareness_is_left_as_it_is)
{
    fake_factory factory;
    factory.product.answers_awareness = false;
    stelmar::geometry* made = nullptr;
    EXPECT_EQ(make_geometry(&factory, 1, nullptr, true, true, &made), S_OK);
    EXPECT_EQ(factory.product.calls, std::vector<std::string>{"set_empty"});
    made->Release();
}

// A null out pointer is only detected at the end: the geometry is still made and set up, then
// released so that no reference remains, and E_POINTER comes back.
TEST(make_geometry, null_out_is_e_pointer_after_the_geometry_was_made_set_up_and_released)
{
    fake_factory factory;
    EXPECT_EQ(make_geometry(&factory, 4, nullptr, true, false, nullptr), E_POINTER);
    EXPECT_EQ(factory.product.calls, (std::vector<std::string>{"set_empty", "put_z_aware -1"}));
    EXPECT_EQ(factory.product.references, 0u);
}

// Any creation result other than S_OK, including S_FALSE with a product handed out anyway, is
// returned unchanged; out keeps its value and the product is neither set up nor kept.
TEST(make_geometry, a_creation_result_other_than_s_ok_comes_back_unchanged)
{
    for (HRESULT result : {E_FAIL, E_NOTIMPL, S_FALSE}) {
        fake_factory factory;
        factory.result = result;
        factory.hand_out_anyway = result == S_FALSE;
        stelmar::geometry* made = reinterpret_cast<stelmar::geometry*>(0x1);
        EXPECT_EQ(make_geometry(&factory, 2, nullptr, true, true, &made), result);
        EXPECT_EQ(made, reinterpret_cast<stelmar::geometry*>(0x1)) << "out untouched";
        EXPECT_TRUE(factory.product.calls.empty());
        EXPECT_EQ(factory.product.references, 0u);
    }
}

// Without a factory, each type tried here (0, 5, 9, 22 and -1) gives E_NOTIMPL and leaves out
// unchanged.
TEST(make_geometry, without_a_factory_only_the_four_geometry_classes_are_made)
{
    for (int type : {0, 5, 9, 22, -1}) {
        stelmar::geometry* made = reinterpret_cast<stelmar::geometry*>(0x1);
        EXPECT_EQ(make_geometry(nullptr, type, nullptr, false, false, &made), E_NOTIMPL) << type;
        EXPECT_EQ(made, reinterpret_cast<stelmar::geometry*>(0x1));
    }
}

} // namespace
} // namespace tess
