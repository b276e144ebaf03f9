// The host's dataset type codes and the names the R side reads.
#pragma once

#include <array>

namespace stelmar {
struct dataset;
}

namespace tess {

inline constexpr unsigned dataset_type_count = 40;
// Indexed by the host's dataset type code; "--" marks codes the host does not use.
extern const std::array<const char*, dataset_type_count> dataset_type_names;

// The name of a code below 40, taken as unsigned so that negative codes miss
// too; every other code gives entry 0, "<ERROR>". Static text, never freed.
const char* dataset_type_name(unsigned code) noexcept;

// Null for a null dataset; otherwise the name of its type code, read as 0
// when the host cannot tell it. What the host throws goes on to the caller's
// boundary.
const char* dataset_type_name_of(stelmar::dataset* dataset);

} // namespace tess
