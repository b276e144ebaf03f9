/*
 * Implements tool_parameters over one host parameter array. make_tool_parameters fills the
 * object's input and output lists once through split_tool_parameters. set_output later writes a
 * VARIANT back into the output parameter with the same index. The object owns the VARIANTs in its
 * lists and the references to its output parameters, and frees them in release_all on destroy or
 * destruction.
 */
#include "geoprocessing/tool_parameters_object.h"

#include "entry/boundary.h"
#include "geoprocessing/gp_value_converters.h"

#include "stelmar/gp_values.h"

#include <memory>

namespace tess {
namespace {

class tool_parameters_object final : public tool_parameters {
public:
    explicit tool_parameters_object(stelmar::gp_array* array) : array_(array) {}

    void destroy(int flags) noexcept override
    {
        release_all();
        // Bit 1 of flags also deletes the object; without it, only the lists are emptied and the
        // object stays alive.
        if (flags & 1) delete this;
    }

    const std::vector<tool_parameter_entry>* inputs() noexcept override { return &inputs_; }
    const std::vector<tool_parameter_entry>* outputs() noexcept override { return &outputs_; }

    // False for an index out of range and for a value the host refuses.
    bool set_output(int index, const VARIANT* value) noexcept override
    {
        return guarded(false, [&] {
            // output_objects_ has the same order as outputs_, so index selects the same parameter
            // the R side saw in outputs().
            if (index < 0 || static_cast<size_t>(index) >= output_objects_.size() || !value) return false;
            CComPtr<stelmar::gp_value> target;
            output_objects_[static_cast<size_t>(index)]->get_value(&target);
            if (!target) return false;
            const gp_converter_table& table = gp_value_converters();
            const auto found = table.find(gp_type_name(target));
            // Both branches currently reach variant_to_gp_value, because every table entry stores
            // it as from_variant.
            const HRESULT hr = found != table.end() ? found->second.from_variant(*value, target)
                                                    : variant_to_gp_value(*value, target);
            return SUCCEEDED(hr);
        });
    }

    void fill() { split_tool_parameters(array_, inputs_, outputs_, output_objects_); }

private:
    // The destructor is private, so the object can only be freed through destroy.
    ~tool_parameters_object() { release_all(); }

    void release_all() noexcept
    {
        for (auto* list : {&inputs_, &outputs_})
            for (tool_parameter_entry& entry : *list) VariantClear(&entry.value);
        inputs_.clear();
        outputs_.clear();
        output_objects_.clear();
    }

    stelmar::gp_array* array_;
    std::vector<tool_parameter_entry> inputs_;
    std::vector<tool_parameter_entry> outputs_;
    std::vector<CComPtr<stelmar::gp_parameter>> output_objects_;
};

} // namespace

tool_parameters* make_tool_parameters(void*, stelmar::gp_array* array)
{
    // If fill throws, the deleter calls destroy(1), which clears the partly filled lists and frees
    // the object before the exception leaves.
    std::unique_ptr<tool_parameters_object, void (*)(tool_parameters_object*)> made(
        new tool_parameters_object(array), [](tool_parameters_object* object) { object->destroy(1); });
    made->fill();
    return made.release();
}

} // namespace tess
