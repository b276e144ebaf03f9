// The host's projection engine, loxo, loaded at run time from the bin folder:
// its two entry points as a record.
#pragma once

#include "winc/platform.h"

#include <cstddef>

namespace tess {

// The engine's coordinate-system handle; it offers no way to release one.
using loxo_coordsys = const void*;

// The caller's buffer for loxo_coordsys_to_string: zero-filled, this size.
inline constexpr size_t projection_engine_buffer_bytes = 3072;

struct projection_engine_binding {
    // Null when the engine does not recognise the text.
    loxo_coordsys (*coordsys_from_string)(const char* text) = nullptr;
    // Writes WKT into the buffer; null on failure.
    const char* (*coordsys_to_string)(loxo_coordsys system, char* buffer) = nullptr;
};

inline constexpr char16_t projection_engine_name[] = u"loxo.so";

// Loads the engine once (a failed load is tried again on the next call) and
// fills both entries; null when the library or an entry is missing.
HMODULE load_projection_engine(projection_engine_binding& binding);

} // namespace tess
