// loxo, the host's projection engine: coordinate systems from the texts PROJ
// reads (PROJ strings, "EPSG:n", WKT of any version, names) and their WKT.
//
// Handles belong to the engine: there is no release. Reading the same text
// again gives the same handle, and every handle lives until the engine is
// unloaded (at process exit, as the engine's clients never unload it).
#pragma once

#define LOXO_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct loxo_coordsys loxo_coordsys;

enum { loxo_text_capacity = 3072 };

// The coordinate system `text` describes, or null when it describes none
// (null or empty text, an operation rather than a coordinate system, or
// anything PROJ cannot read).
LOXO_API const loxo_coordsys* loxo_coordsys_from_string(const char* text);

// Writes the WKT of `system` (WKT 1 in the host's dialect when it has one,
// else OGC WKT 1, else WKT 2; one line) and its terminating zero into
// `buffer`, which holds loxo_text_capacity bytes, and returns `buffer`.
// Null, with `buffer` untouched, for a null handle or buffer, for a handle
// the engine did not give out, and for a text that with its zero would not
// fit.
LOXO_API const char* loxo_coordsys_to_string(const loxo_coordsys* system, char* buffer);

#ifdef __cplusplus
}
#endif
