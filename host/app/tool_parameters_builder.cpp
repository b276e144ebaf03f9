/*
 * Builds the parameter array and the open-map layers through the core library's COM classes.
 * create makes the array through its building interface and keeps the array interface of the same
 * object. append adds parameters through the building interface, while get hands the array
 * interface to the runner and outputs reads it back after the run. add_layers works on its own
 * instance of the open map, registering each layer and then its query and selection. create must
 * succeed before the other members are called, since both pointers start null.
 */
#include "tool_parameters_builder.h"

#include "utf8_text.h"

#include "stelmar/class_ids.h"
#include "stelmar/gp_values.h"
#include "stelmar/map_layers.h"
#include "winc/com.h"
#include "winc/safearray.h"

#include <algorithm>
#include <cstdio>

namespace tessellon {
namespace {

// The host's own description of the last failure on this thread.
std::string host_reason()
{
    CComPtr<IErrorInfo> info;
    // GetErrorInfo hands over the thread's error object and clears it, returning S_FALSE when
    // there is none. "refused" stands in whenever there is no description to report.
    if (GetErrorInfo(0, &info) != S_OK || !info) return "refused";
    CComBSTR text;
    info->GetDescription(&text);
    return text ? to_utf8(text) : "refused";
}

CComBSTR bstr(const std::string& text) { return CComBSTR(to_utf16(text).c_str()); }

std::string value_text(stelmar::gp_parameter* parameter)
{
    CComPtr<stelmar::gp_value> value;
    CComBSTR text;
    // Text is empty when the parameter has no value or its value has no text, so such an output
    // prints as "NAME = ".
    if (parameter->get_value(&value) != S_OK || !value || value->get_text(&text) != S_OK || !text) return {};
    return to_utf8(text);
}

// The definition query and the user's selection of a feature layer.
bool mark_layer(stelmar::map_registration* map, const layer_request& layer)
{
    if (!layer.definition_query.empty() &&
        map->define_layer(bstr(layer.name), bstr(layer.definition_query), nullptr) != S_OK)
        return false;
    if (!layer.selected_ids) return true;
    const std::vector<int32_t>& ids = *layer.selected_ids;
    // Makes a zero-based VT_I4 vector with one element per id. An empty selection still makes an
    // array, of length zero, and passes it to select_ids.
    SAFEARRAY* selection = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size()));
    if (!selection) return false;
    void* data = nullptr;
    bool marked = SUCCEEDED(SafeArrayAccessData(selection, &data));
    if (marked) {
        // VT_I4 elements are 32-bit, the width of int32_t, so the ids are copied straight in.
        std::copy(ids.begin(), ids.end(), static_cast<LONG*>(data));
        SafeArrayUnaccessData(selection);
        marked = map->select_ids(bstr(layer.name), selection) == S_OK;
    }
    // Access is released before select_ids, and the array is destroyed on every path after it was
    // made.
    SafeArrayDestroy(selection);
    return marked;
}

} // namespace

bool parameter_array::create()
{
    const HRESULT made = CoCreateInstance(stelmar::clsid::gp_parameter_array, nullptr, CLSCTX_INPROC_SERVER,
                                          winc::iid_of<stelmar::gp_parameter_building>(),
                                          reinterpret_cast<void**>(&building_));
    if (FAILED(made) || !building_) {
        std::fputs("tessellon: the core library's parameter array is not available\n", stderr);
        return false;
    }
    // Asks the same object for its array interface. If the object does not answer it, array_ stays
    // null and create returns false.
    array_ = CComQIPtr<stelmar::gp_array>(building_);
    return array_ != nullptr;
}

bool parameter_array::append(const parameter_request& p)
{
    const LONG direction = p.output ? stelmar::gp_direction::output : stelmar::gp_direction::input;
    if (building_->append(bstr(p.name), direction, bstr(p.type), bstr(p.member_type), bstr(p.text)) == S_OK)
        return true;
    std::fprintf(stderr, "tessellon: parameter %s: %s\n", p.name.c_str(), host_reason().c_str());
    return false;
}

std::vector<std::pair<std::string, std::string>> parameter_array::outputs() const
{
    std::vector<std::pair<std::string, std::string>> found;
    LONG count = 0;
    array_->get_count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IUnknown> element;
        array_->get_element(i, &element);
        CComQIPtr<stelmar::gp_parameter> parameter(element);
        LONG direction = stelmar::gp_direction::input;
        // Elements that do not answer gp_parameter are skipped. Any direction other than input
        // counts as an output.
        if (!parameter || parameter->get_direction(&direction) != S_OK || direction == stelmar::gp_direction::input)
            continue;
        CComBSTR name;
        parameter->get_name(&name);
        found.emplace_back(name ? to_utf8(name) : std::string(), value_text(parameter));
    }
    return found;
}

std::optional<std::string> parameter_array::output_text(const std::string& name) const
{
    // Searches a freshly built outputs list in order, so among duplicate names the first one wins.
    for (auto& [output, text] : outputs())
        if (output == name) return text;
    return std::nullopt;
}

bool add_layers(const std::vector<layer_request>& layers)
{
    // With no layers, the open map is never created.
    if (layers.empty()) return true;
    CComPtr<stelmar::map_registration> map;
    if (FAILED(CoCreateInstance(stelmar::clsid::open_map, nullptr, CLSCTX_INPROC_SERVER,
                                winc::iid_of<stelmar::map_registration>(), reinterpret_cast<void**>(&map)))) {
        std::fputs("tessellon: the open map is not available\n", stderr);
        return false;
    }
    for (const layer_request& layer : layers) {
        LONG kind = 0;
        if (layer.kind == "feature") kind = stelmar::layer_kind::feature;
        else if (layer.kind == "raster") kind = stelmar::layer_kind::raster;
        else if (layer.kind == "image") kind = stelmar::layer_kind::image;
        // Unknown kinds stay 0 and are refused before add_layer is called, and mark_layer runs
        // only after add_layer succeeded. host_reason reports the error of whichever call failed,
        // and the first failing layer stops the loop.
        if (kind == 0 || map->add_layer(bstr(layer.name), kind, bstr(layer.path), VARIANT_TRUE) != S_OK ||
            !mark_layer(map, layer)) {
            std::fprintf(stderr, "tessellon: layer %s: %s\n", layer.name.c_str(),
                         kind == 0 ? "the kind is feature, raster or image" : host_reason().c_str());
            return false;
        }
    }
    return true;
}

} // namespace tessellon
