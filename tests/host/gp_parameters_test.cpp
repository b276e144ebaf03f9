// The parameter array the host application builds for a script tool.
#include "gp_test_support.h"

namespace {

using namespace host_test;

using gp_parameters = gp_test;

// The third parameter passes the direction as a plain 2, and the expected table reads input as 0
// and output as 1.
TEST_F(gp_parameters, parameters_keep_their_order_names_directions_and_values)
{
    ASSERT_EQ(append(u"GPDouble", u"1.5", u"", stelmar::gp_direction::input, u"a"), S_OK);
    // A null text makes an empty value, whose text reads back as "".
    ASSERT_EQ(append(u"GPFeatureLayer", nullptr, u"", stelmar::gp_direction::output, u"out"), S_OK);
    // A GPMultiValue of member type GPString, holding the members x and y.
    ASSERT_EQ(append(u"GPMultiValue", u"x;y", u"GPString", 2, u"b"), S_OK);
    ASSERT_EQ(count(), 3);
    struct expected {
        const char* name;
        LONG direction;
        const char* type;
        const char* text;
    };
    const expected in_order[] = {{"a", 0, "GPDouble", "1.5"}, {"out", 1, "GPFeatureLayer", ""}, {"b", 2, "GPMultiValue", "x;y"}};
    for (LONG i = 0; i < 3; ++i) {
        auto p = parameter(i);
        ASSERT_TRUE(p);
        CComBSTR name;
        LONG direction = -1;
        CComPtr<stelmar::gp_value> v;
        ASSERT_EQ(p->get_name(&name), S_OK);
        ASSERT_EQ(p->get_direction(&direction), S_OK);
        ASSERT_EQ(p->get_value(&v), S_OK);
        EXPECT_EQ(utf8(name), in_order[i].name);
        EXPECT_EQ(direction, in_order[i].direction);
        EXPECT_EQ(type_name_of(v.p), in_order[i].type);
        EXPECT_EQ(text_of(v), in_order[i].text);
    }
    CComPtr<IUnknown> past;
    // Index 3 is one past the last of the three elements, and -1 is negative. Both are refused
    // with E_INVALIDARG.
    EXPECT_EQ(array_->get_element(3, &past), E_INVALIDARG);
    EXPECT_EQ(array_->get_element(-1, &past), E_INVALIDARG);
}

TEST_F(gp_parameters, a_parameter_value_changes_in_place)
{
    ASSERT_EQ(append(u"GPLong", u"1"), S_OK);
    CComPtr<stelmar::gp_value> first, again;
    parameter(0)->get_value(&first);
    CComPtr<IUnknown> answer;
    ASSERT_EQ(first->set_text(CComBSTR(u"2"), &answer), S_OK);
    parameter(0)->get_value(&again);
    EXPECT_EQ(text_of(again), "2");
}

TEST_F(gp_parameters, any_object_may_be_appended_and_bad_parameters_are_refused)
{
    CComPtr<IUnknown> envelope;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::envelope, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&envelope)),
              S_OK);
    // append_element takes any non-null object, here an envelope, as an element of the array.
    ASSERT_EQ(building_->append_element(envelope), S_OK);
    EXPECT_EQ(building_->append_element(nullptr), E_INVALIDARG);
    // An empty name is refused, and so is an empty type on the next line. Neither adds an element,
    // so the count stays at the envelope's 1.
    EXPECT_EQ(append(u"GPLong", u"1", u"", 0, u""), E_INVALIDARG);
    EXPECT_EQ(append(u"", u"1"), E_INVALIDARG);
    ASSERT_EQ(count(), 1);
    CComPtr<IUnknown> element;
    ASSERT_EQ(array_->get_element(0, &element), S_OK);
    // The envelope is stored as it is: it does not answer the parameter interface.
    EXPECT_FALSE(answers<stelmar::gp_parameter>(element));
}

} // namespace
