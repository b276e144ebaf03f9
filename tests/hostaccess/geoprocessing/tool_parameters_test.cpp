// Splitting a tool's parameters and setting its outputs over host doubles:
// elements that are not parameters, values the host refuses, references.
#include "geoprocessing/tool_parameters_object.h"
#include "dataset_doubles.h"

#include "stelmar/gp_parameters.h"
#include "stelmar/gp_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

using testing::fake_com;

// Fake data type that only answers its name; double_value returns a fresh one from get_data_type,
// so its value always reads as a GPDouble.
class named_type_double final : public fake_com<stelmar::gp_data_type> {
public:
    HRESULT get_name(BSTR* name) override
    {
        *name = SysAllocString(u"GPDouble");
        return S_OK;
    }
};

// A GPDouble whose VARIANT setter answers `put_result`.
class double_value final : public fake_com<stelmar::gp_value, stelmar::gp_value_variant> {
public:
    // put_result_ is what put_value answers, letting one test make the host accept with S_OK,
    // refuse with E_FAIL or accept with S_FALSE.
    explicit double_value(HRESULT put_result) : put_result_(put_result) {}
    HRESULT get_data_type(stelmar::gp_data_type** type) override
    {
        *type = new named_type_double;
        (*type)->AddRef();
        return S_OK;
    }
    HRESULT get_is_empty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_text(BSTR* text) override
    {
        *text = SysAllocString(u"1");
        return S_OK;
    }
    HRESULT set_empty() override { return S_OK; }
    HRESULT set_text(BSTR, IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_value(VARIANT* value) override
    {
        // VT_R8 is 5, which is why every parameter holding this value appears as "name:5" in
        // names_of.
        value->vt = VT_R8;
        value->dblVal = 1;
        return S_OK;
    }
    HRESULT put_value(const VARIANT*) override
    {
        // Counts calls so the test can tell a refused put, which was attempted and counted, from a
        // call that never reached the value.
        ++puts;
        return put_result_;
    }
    int puts = 0;

private:
    HRESULT put_result_;
};

// In the test, direction 0 lands among the inputs while both 1 and -1 land among the outputs.
class parameter_double final : public fake_com<stelmar::gp_parameter> {
public:
    parameter_double(const char16_t* name, LONG direction, stelmar::gp_value* value)
        : name_(name), direction_(direction), value_(value)
    {
    }
    HRESULT get_name(BSTR* name) override
    {
        *name = SysAllocString(name_);
        return S_OK;
    }
    HRESULT get_direction(LONG* direction) override
    {
        *direction = direction_;
        return S_OK;
    }
    HRESULT get_value(stelmar::gp_value** value) override
    {
        // With no value the parameter answers S_FALSE and leaves *value untouched; the test
        // expects such an output to show vt 1, which is VT_NULL.
        if (!value_) return S_FALSE;
        value_.CopyTo(value);
        return S_OK;
    }

private:
    // Not owned; it points at the string literals the test passes.
    const char16_t* name_;
    LONG direction_;
    CComPtr<stelmar::gp_value> value_;
};

class array_double final : public fake_com<stelmar::gp_array> {
public:
    // Each element goes into a CComPtr, so the array holds its own reference to every element it
    // lists.
    explicit array_double(std::vector<IUnknown*> elements) : elements_(elements.begin(), elements.end()) {}
    HRESULT get_count(LONG* count) override
    {
        *count = static_cast<LONG>(elements_.size());
        return S_OK;
    }
    HRESULT get_element(LONG index, IUnknown** element) override
    {
        // No bounds check, so it relies on the caller staying below get_count.
        elements_[static_cast<size_t>(index)].CopyTo(element);
        return S_OK;
    }

private:
    std::vector<CComPtr<IUnknown>> elements_;
};

// Wraps a freshly made fake so the CComPtr's AddRef is its first reference, released when the
// pointer goes out of scope.
template <class T> CComPtr<T> held(T* made) { return CComPtr<T>(made); }

std::vector<std::string> names_of(const std::vector<tool_parameter_entry>& entries)
{
    std::vector<std::string> names;
    // Formats each entry as "name:vt", e.g. "in:5" for a double and "valueless:1" for VT_NULL.
    for (const auto& entry : entries) names.push_back(winc::utf16_to_utf8(entry.name) + ":" + std::to_string(entry.value.vt));
    return names;
}

TEST(tool_parameters, non_parameters_are_skipped_and_refused_outputs_report_false)
{
    auto refusing = held(new double_value(E_FAIL));
    auto accepting_quietly = held(new double_value(S_FALSE));
    auto in = held(new parameter_double(u"in", 0, held(new double_value(S_OK))));
    auto refused_out = held(new parameter_double(u"refused", 1, refusing));
    auto quiet_out = held(new parameter_double(u"quiet", -1, accepting_quietly));
    auto valueless_out = held(new parameter_double(u"valueless", 1, nullptr));
    auto stranger = held(new named_type_double);
    // The array puts a non-parameter (stranger, a data type) between parameters; it must appear in
    // neither list.
    auto array = held(new array_double({in->unknown(), stranger->unknown(), refused_out->unknown(),
                                        quiet_out->unknown(), valueless_out->unknown()}));
    // Taken after the array holds its reference, so the later checks count only references that
    // made takes and gives back.
    const ULONG refs_before = refused_out->refs();

    tool_parameters* made = make_tool_parameters(nullptr, array);
    EXPECT_EQ(names_of(*made->inputs()), (std::vector<std::string>{"in:5"}));
    EXPECT_EQ(names_of(*made->outputs()), (std::vector<std::string>{"refused:5", "quiet:5", "valueless:1"}));
    // made keeps one extra reference on the refused output parameter while it lives.
    EXPECT_EQ(refused_out->refs(), refs_before + 1);
    EXPECT_EQ(array->refs(), 1u) << "the array is held without a reference";

    const CComVariant value(2.5);
    // Index 0 is the refused output: put_value is reached (puts becomes 1) but its E_FAIL turns
    // into false.
    EXPECT_FALSE(made->set_output(0, &value));
    EXPECT_EQ(refusing->puts, 1);
    // S_FALSE from the host still counts as accepted.
    EXPECT_TRUE(made->set_output(1, &value));
    EXPECT_EQ(accepting_quietly->puts, 1);
    // Index 2 has no value object to put into, so it is refused without any put.
    EXPECT_FALSE(made->set_output(2, &value));
    EXPECT_FALSE(made->set_output(3, &value));
    // 3 is one past the three outputs and -1 is below zero; both return false.
    EXPECT_FALSE(made->set_output(-1, &value));
    EXPECT_EQ(refusing->puts + accepting_quietly->puts, 2) << "out of range changes nothing";

    // Destroying made gives back the reference it took, restoring the count to refs_before.
    made->destroy(1);
    EXPECT_EQ(refused_out->refs(), refs_before);
}

} // namespace
} // namespace tess
