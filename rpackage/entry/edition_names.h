// The names and texts that tell the editions' package libraries apart.
#pragma once

namespace tess::r {

struct edition_names {
    // The host-access library loaded from this library's own folder.
    const char16_t* host_library_file;
    // What R reports when that library cannot be loaded.
    const char* host_library_load_failure;
    // The debug text at unload.
    const char* unload_notice;
    // This library as R knows it: PACKAGE of the command wrapper's calls.
    const char* package_library;
    // This library's file, the one the in-process start loads the package by.
    const char16_t* own_library_file;
    // R's program name, the first command-line argument of the in-process start.
    const char* r_program_name;
};

// Constant-initialised: the load hook reads it before any initialiser runs.
extern const edition_names edition;

} // namespace tess::r
