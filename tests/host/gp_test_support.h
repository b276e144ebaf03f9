// Geoprocessing values for the tests, made the way the host application
// makes them: as parameters of a parameter array.
#pragma once

#include "dataset_test_support.h"

namespace host_test {

// Each test gets a new parameter array. building_ and array_ are two interfaces of the same
// object: one appends parameters, the other reads them back.
class gp_test : public dataset_test {
protected:
    void SetUp() override
    {
        dataset_test::SetUp();
        // An ASSERT failing in the base SetUp only returns from that function, so the failure is
        // checked here before creating anything more.
        if (HasFatalFailure()) return;
        ASSERT_EQ(CoCreateInstance(stelmar::clsid::gp_parameter_array, nullptr, 0x17,
                                   winc::iid_of<stelmar::gp_parameter_building>(), reinterpret_cast<void**>(&building_)),
                  S_OK);
        array_ = CComQIPtr<stelmar::gp_array>(building_);
        ASSERT_TRUE(array_);
    }
    void TearDown() override
    {
        // The array is released before the base teardown runs.
        array_.Release();
        building_.Release();
        dataset_test::TearDown();
    }

    HRESULT append(const std::u16string& type, const char16_t* text, const std::u16string& member_type = u"",
                   LONG direction = stelmar::gp_direction::input, const char16_t* name = u"p")
    {
        // A null text becomes a null BSTR, while u"" becomes an empty one. The defaults make an
        // input parameter named "p" with no member type.
        return building_->append(CComBSTR(name), direction, CComBSTR(type.c_str()), CComBSTR(member_type.c_str()),
                                 text ? CComBSTR(text) : CComBSTR());
    }

    CComPtr<stelmar::gp_parameter> parameter(LONG index)
    {
        CComPtr<IUnknown> element;
        EXPECT_EQ(array_->get_element(index, &element), S_OK);
        // The query gives a null pointer when the element is not a parameter, such as an appended
        // envelope.
        return CComQIPtr<stelmar::gp_parameter>(element);
    }

    LONG count()
    {
        // -1 is left if get_count writes nothing, so the count cannot read as a valid 0 by
        // accident.
        LONG n = -1;
        EXPECT_EQ(array_->get_count(&n), S_OK);
        return n;
    }

    // A value of `type` set from `text`; null when the text is refused.
    CComPtr<stelmar::gp_value> value(const std::u16string& type, const char16_t* text,
                                     const std::u16string& member_type = u"")
    {
        if (append(type, text, member_type) != S_OK) return nullptr;
        CComPtr<stelmar::gp_value> made;
        // A successful append adds exactly one element at the end, so the new parameter sits at
        // count() - 1.
        EXPECT_EQ(parameter(count() - 1)->get_value(&made), S_OK);
        return made;
    }

    CComPtr<stelmar::gp_parameter_building> building_;
    CComPtr<stelmar::gp_array> array_;
};

inline std::string text_of(stelmar::gp_value* value)
{
    CComBSTR text;
    EXPECT_EQ(value->get_text(&text), S_OK);
    return utf8(text);
}

inline bool is_empty(stelmar::gp_value* value)
{
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so if the call writes nothing, the function
    // returns true.
    VARIANT_BOOL empty = 7;
    EXPECT_EQ(value->get_is_empty(&empty), S_OK);
    return empty != VARIANT_FALSE;
}

// Any interface with get_data_type can be passed; the tests pass gp_value pointers.
template <class Typed> std::string type_name_of(Typed* typed)
{
    CComPtr<stelmar::gp_data_type> type;
    EXPECT_EQ(typed->get_data_type(&type), S_OK);
    CComBSTR name;
    EXPECT_EQ(type->get_name(&name), S_OK);
    return utf8(name);
}

} // namespace host_test
