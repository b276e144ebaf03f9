/*
 * Wraps a geoprocessing data-type name in a COM object that answers gp_data_type.
 * make_gp_data_type builds one from the given name, and get_name returns that name as text.
 */
#include "com_object.h"
#include "datasets/text_out.h"
#include "geoprocessing/value_objects.h"

#include <string>

namespace host {
namespace {

class gp_data_type_object final : public com_object<gp_data_type_object, stelmar::gp_data_type> {
public:
    explicit gp_data_type_object(std::u16string name) : name_(std::move(name)) {}
    HRESULT get_name(BSTR* name) override { return put_text(name_, name); }

private:
    std::u16string name_;
};

} // namespace

HRESULT make_gp_data_type(std::u16string_view name, stelmar::gp_data_type** out)
{
    return gp_data_type_object::create_instance(winc::iid_of<stelmar::gp_data_type>(), reinterpret_cast<void**>(out),
                                                std::u16string(name));
}

} // namespace host
