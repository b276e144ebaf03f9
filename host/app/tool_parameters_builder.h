// The host's side of a tool run: the parameter array the runner is given,
// built through the core library's parameter array class, and the layers of
// the open map the tool may name.
#pragma once

#include "tool_arguments.h"

#include "stelmar/gp_parameters.h"
#include "winc/atl.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessellon {

class parameter_array {
public:
    // False, with a message, when the array cannot be made.
    bool create();
    // False, with the host's reason, for a parameter the host refuses.
    bool append(const parameter_request& p);
    // The array as the runner takes it.
    void* get() const { return static_cast<stelmar::gp_array*>(array_.p); }
    // Each output's name and value text, in order.
    std::vector<std::pair<std::string, std::string>> outputs() const;
    // The text of the output of that name; nothing when there is none.
    std::optional<std::string> output_text(const std::string& name) const;

private:
    CComPtr<stelmar::gp_parameter_building> building_;
    CComPtr<stelmar::gp_array> array_;
};

// Registers each layer in the open map; false, with a message, for a layer
// the map refuses.
bool add_layers(const std::vector<layer_request>& layers);

} // namespace tessellon
