#include "entry/host_binding.h"

#include "entry/boundary.h"
#include "entry/edition_binding.h"
#include "entry/host_files.h"
#include "entry/module_path.h"

#include "winc/platform.h"

#include <memory>
#include <new>
#include <optional>
#include <array>
#include <utility>

namespace tess {
namespace {

bool binding_attempted = false;

host_status_record& status_record()
{
    // Built on first use, so its destructor joins the exit list then.
    static host_status_record record;
    return record;
}

std::array<uint16_t, 4> version_words(uint64_t packed)
{
    return {static_cast<uint16_t>(packed), static_cast<uint16_t>(packed >> 16), static_cast<uint16_t>(packed >> 32),
            static_cast<uint16_t>(packed >> 48)};
}

void bind_host(host_status_record& record)
{
    if (binding_attempted) return;
    binding_attempted = true;
    // One character fits the string's inline storage: should the full text
    // fail to allocate, the record still reads as a failure.
    record.message = u"-";
    record.message = binding_failure_text();

    wide_string install_dir;
    if (!bind_edition_host(install_dir)) {
        explain_binding_failure(record.message);
        return;
    }
    record.core_version = version_words(host_core_version());
    record.install_dir = std::move(install_dir);
    record.message.clear();
}

} // namespace

const host_status_record* host_status() noexcept
{
    host_status_record& record = status_record();
    return guarded_quietly(&std::as_const(record), [&] {
        bind_host(record);
        return &std::as_const(record);
    });
}

uint64_t host_core_version()
{
    // The version of the core library this process loaded, not of whichever
    // file of that name the search path finds first; the bare name only when
    // none is loaded.
    wide_string source = core_library_name;
    if (HMODULE core = GetModuleHandleW(core_library_name)) {
        if (std::optional<wide_string> path = module_file_name(core)) source = std::move(*path);
    }
    const DWORD size = GetFileVersionInfoSizeW(source.c_str(), nullptr);
    if (size == 0) return 0;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]());
    if (!block) return 0;
    if (!GetFileVersionInfoW(source.c_str(), 0, size, block.get())) return 0;
    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.get(), u"\\", &data, &length) || !data || length < sizeof(VS_FIXEDFILEINFO)) return 0;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(data);
    const uint64_t major = HIWORD(info->dwProductVersionMS);
    const uint64_t minor = LOWORD(info->dwProductVersionMS);
    const uint64_t third = HIWORD(info->dwProductVersionLS);
    const uint64_t fourth = LOWORD(info->dwProductVersionLS);
    return major | minor << 16 | third << 32 | fourth << 48;
}

} // namespace tess
