// What every geoprocessing value shares: its type name, the empty flag, the
// text and the text setter. A value class supplies
//   bool empty() const; std::u16string text() const; void clear();
//   HRESULT assign_text(std::u16string_view text);  // non-empty text only
// and lists the further interfaces its type answers.
#pragma once

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "geoprocessing/value_objects.h"

#include <string>
#include <utility>

namespace host {

template <class Derived, class... Extra>
class gp_value_base : public com_object<Derived, stelmar::gp_value, Extra...> {
public:
    HRESULT get_data_type(stelmar::gp_data_type** type) override
    {
        return guarded([&] { return make_gp_data_type(type_name_, type); });
    }

    HRESULT get_is_empty(VARIANT_BOOL* empty) override { return put_bool(self().empty(), empty); }

    HRESULT get_text(BSTR* text) override
    {
        return guarded([&] { return put_text(self().text(), text); });
    }

    HRESULT set_empty() override
    {
        self().clear();
        return S_OK;
    }

    HRESULT set_text(BSTR text, IUnknown** answer) override
    {
        if (answer == nullptr) return E_POINTER;
        *answer = nullptr;
        return guarded([&] {
            if (SysStringLen(text) == 0) {
                self().clear();
            } else {
                const HRESULT hr = self().assign_text(view_of(text));
                if (FAILED(hr)) return hr;
            }
            *answer = this->identity();
            (*answer)->AddRef();
            return S_OK;
        });
    }

protected:
    explicit gp_value_base(std::u16string type_name) : type_name_(std::move(type_name)) {}

    HRESULT refuse(std::u16string_view why) const
    {
        return report_failure(E_INVALIDARG, type_name_ + u" value: " + std::u16string(why));
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }

    std::u16string type_name_;
};

} // namespace host
