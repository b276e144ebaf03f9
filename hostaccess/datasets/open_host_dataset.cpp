/*
 * Turns a path into a host object: the path is copied into a BSTR, fresh geoprocessing utilities
 * are created, and find_host_dataset does the lookup.
 */
#include "datasets/open_host_dataset.h"

#include "datasets/find_host_dataset.h"
#include "entry/server_context.h"

#include "stelmar/class_ids.h"
#include "stelmar/geoprocessing_utilities.h"

#include <limits>

namespace tess {
namespace {

CComBSTR copy_path(const wide_string& path)
{
    // SysAllocStringLen takes a UINT length, so a longer path is reported as out of memory rather
    // than cut short.
    if (path.size() > std::numeric_limits<UINT>::max()) AtlThrow(E_OUTOFMEMORY);
    // Never a null BSTR, so that an empty path reaches the host as empty text.
    CComBSTR copy;
    copy.Attach(SysAllocStringLen(path.data(), static_cast<UINT>(path.size())));
    if (!copy) AtlThrow(E_OUTOFMEMORY);
    return copy;
}

} // namespace

bool is_image_service_url(std::u16string_view path) noexcept
{
    constexpr std::u16string_view scheme = u"https://";
    constexpr std::u16string_view ending = u"/ImageServer";
    return path.size() > scheme.size() + ending.size() && path.substr(0, scheme.size()) == scheme &&
           path.substr(path.size() - ending.size()) == ending;
}

CComPtr<IUnknown> open_host_dataset(const wide_string& path)
{
    CComBSTR name = copy_path(path);
    CComPtr<stelmar::geoprocessing_utilities> utilities;
    if (utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, any_server_context) != S_OK ||
        !utilities)
        return nullptr;
    return find_host_dataset(utilities, name, path);
}

} // namespace tess
