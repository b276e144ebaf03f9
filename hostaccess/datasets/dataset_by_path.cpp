#include "datasets/dataset_by_path.h"

#include "datasets/host_dataset_object.h"
#include "datasets/open_host_dataset.h"
#include "lists/variant_helpers.h"

#include "stelmar/dataset.h"

#include "winc/text.h"

#include <filesystem>
#include <system_error>

namespace tess {
namespace {

// A path that is not valid UTF-16 names nothing in the file system.
bool exists_in_file_system(const wide_string& path)
{
    bool converted = false;
    const std::string narrow = winc::utf16_to_utf8(path, &converted);
    if (!converted || narrow.empty()) return false;
    std::error_code error;
    const bool found = std::filesystem::exists(std::filesystem::path(narrow), error);
    return found && !error;
}

} // namespace

bool dataset_exists(const wide_string& path)
{
    if (exists_in_file_system(path)) return true;
    return open_host_dataset(path) != nullptr;
}

bool delete_dataset(const wide_string& path)
{
    CComPtr<IUnknown> found = open_host_dataset(path);
    // Inside the host this may be a layer found by name; layers do not delete.
    CComQIPtr<stelmar::dataset> dataset(found);
    if (!dataset || !host_flag(dataset.p, &stelmar::dataset::get_can_delete)) return false;
    return dataset->delete_dataset() == S_OK;
}

dataset_object* open_dataset(const wide_string& path)
{
    CComPtr<IUnknown> found = open_host_dataset(path);
    return wrap_dataset(found);
}

} // namespace tess
