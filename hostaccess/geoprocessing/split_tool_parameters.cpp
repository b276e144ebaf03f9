/*
 * Reads every element of the host's parameter array once. Each element that is a parameter has its
 * value converted to a VARIANT by type name. The named result goes into the inputs list when the
 * parameter's direction is input, and into outputs otherwise. Output parameters are also kept in
 * output_objects, so that index i of outputs and of output_objects refer to the same parameter.
 */
#include "geoprocessing/tool_parameters_object.h"

#include "entry/server_context.h"
#include "geoprocessing/gp_value_converters.h"
#include "lists/variant_results.h"

#include "stelmar/class_ids.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/gp_values.h"

namespace tess {

void split_tool_parameters(stelmar::gp_array* array, std::vector<tool_parameter_entry>& inputs,
                           std::vector<tool_parameter_entry>& outputs,
                           std::vector<CComPtr<stelmar::gp_parameter>>& output_objects)
{
    if (!array) return;
    // Held while the array is read, as the host expects of a tool.
    CComPtr<stelmar::geoprocessing_utilities> utilities;
    // The creation result is not checked; the object only needs to stay alive while the array is
    // read.
    utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, any_server_context);
    LONG count = 0;
    array->get_count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IUnknown> element;
        array->get_element(i, &element);
        CComQIPtr<stelmar::gp_parameter> parameter(element);
        if (!parameter) continue;
        LONG direction = 0;
        parameter->get_direction(&direction);
        CComPtr<stelmar::gp_value> value;
        parameter->get_value(&value);
        CComBSTR name;
        parameter->get_name(&name);
        CComVariant converted;
        hold(converted, gp_value_to_variant(value));
        tool_parameter_entry entry;
        if (name) entry.name.assign(name.m_str, name.Length());
        // Any direction other than input, whatever its value, counts as an output.
        auto& list = direction == stelmar::gp_direction::input ? inputs : outputs;
        // Reserving first means the push_back below cannot reallocate and throw after the entry is
        // already in outputs, so outputs and output_objects keep the same length.
        if (direction != stelmar::gp_direction::input) output_objects.reserve(output_objects.size() + 1);
        list.push_back(std::move(entry));
        list.back().value = release(converted);
        if (direction != stelmar::gp_direction::input) output_objects.push_back(parameter);
    }
}

} // namespace tess
