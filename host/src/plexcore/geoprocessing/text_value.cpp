/*
 * Holds a value's text exactly as given, with no parsing, so setting it never fails. Empty text is
 * the same as an empty value.
 */
#include "geoprocessing/value_base.h"
#include "geoprocessing/value_kinds.h"

namespace host {
namespace {

class gp_text_value final : public gp_value_base<gp_text_value> {
public:
    explicit gp_text_value(std::u16string type_name) : gp_value_base(std::move(type_name)) {}

    bool empty() const { return text_.empty(); }
    void clear() { text_.clear(); }
    std::u16string text() const { return text_; }
    // Blanks and separators are kept as they are. The base class calls this only for non-empty
    // text.
    HRESULT assign_text(std::u16string_view text)
    {
        text_ = text;
        return S_OK;
    }

private:
    std::u16string text_;
};

} // namespace

HRESULT make_text_value(std::u16string_view type_name, stelmar::gp_value** out)
{
    return gp_text_value::create_instance(winc::iid_of<stelmar::gp_value>(), reinterpret_cast<void**>(out),
                                          std::u16string(type_name));
}

} // namespace host
