// GPFeatureLayer and GPRasterLayer: the text as given (a catalog path or the
// name of an open-map layer) and a data element carrying the dataset's path.
#include "geoprocessing/value_base.h"
#include "geoprocessing/value_kinds.h"
#include "open_map/map_members.h"

namespace host {
namespace {

// Holds the path it was created with, and get_catalog_path returns that path as text.
class gp_data_element_object final : public com_object<gp_data_element_object, stelmar::gp_data_element> {
public:
    explicit gp_data_element_object(std::u16string path) : path_(std::move(path)) {}
    HRESULT get_catalog_path(BSTR* path) override { return put_text(path_, path); }

private:
    std::u16string path_;
};

class gp_layer_object final : public gp_value_base<gp_layer_object, stelmar::gp_layer_value> {
public:
    explicit gp_layer_object(std::u16string type_name) : gp_value_base(std::move(type_name)) {}

    bool empty() const { return text_.empty(); }
    void clear()
    {
        text_.clear();
        path_.clear();
    }
    std::u16string text() const { return text_; }

    HRESULT assign_text(std::u16string_view text)
    {
        // An empty result from map_member_path means the text names no open-map layer, so the text
        // itself becomes the path. For example, an unknown "roads" gets the path "roads".
        std::u16string path = map_member_path(text);
        // The text is kept exactly as given, so text() returns the name rather than the resolved
        // path.
        text_ = text;
        path_ = path.empty() ? std::u16string(text) : std::move(path);
        return S_OK;
    }

    HRESULT get_data_element(stelmar::gp_data_element** element) override
    {
        if (element == nullptr) return E_POINTER;
        *element = nullptr;
        // path_ is empty only when the text is empty, and in that case the result is S_FALSE with
        // a null element.
        if (path_.empty()) return S_FALSE;
        return guarded([&] {
            // Each call makes a new data element holding a copy of the path.
            return gp_data_element_object::create_instance(winc::iid_of<stelmar::gp_data_element>(),
                                                           reinterpret_cast<void**>(element), path_);
        });
    }

private:
    std::u16string text_;
    std::u16string path_;
};

} // namespace

HRESULT make_layer_value(std::u16string_view type_name, stelmar::gp_value** out)
{
    return gp_layer_object::create_instance(winc::iid_of<stelmar::gp_value>(), reinterpret_cast<void**>(out),
                                            std::u16string(type_name));
}

} // namespace host
