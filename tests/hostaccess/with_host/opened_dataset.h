// A dataset opened by path through the host-access library, held as the R
// side holds it and destroyed with the holder.
#pragma once

#include "entry/nuvex_host_api.h"

#include "winc/text.h"

#include <filesystem>
#include <string>

namespace tess {

inline std::u16string wide(const std::filesystem::path& path) { return winc::utf8_to_utf16(path.string()); }

struct opened_dataset {
    explicit opened_dataset(const std::u16string& path) : object(nuvex_host_api_object()->open_dataset(path)) {}
    ~opened_dataset()
    {
        if (object) object->destroy(1);
    }
    opened_dataset(const opened_dataset&) = delete;
    opened_dataset& operator=(const opened_dataset&) = delete;
    dataset_object* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }
    dataset_object* object;
};

} // namespace tess
