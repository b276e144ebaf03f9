// Plexcore's version record, read the way hostaccess reads it: from the file
// by path, and by bare name once the class objects have loaded it.
#include "host_test_support.h"

#include "stelmar/class_ids.h"

#include "winc/atl.h"
#include "winc/com.h"
#include "winc/version.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using words = std::array<WORD, 4>;

constexpr words product_version{TESS_HOST_PRODUCT_VERSION};
constexpr words file_version{TESS_HOST_FILE_VERSION};

struct version_record {
    words product{};
    words file{};
};

// All zero when any step fails, as the caller treats it.
version_record read_version(const std::u16string& name)
{
    // Both word arrays start at zero, so every early return below yields an all-zero record.
    version_record record;
    // A size of zero means the name resolved to nothing carrying a version resource; no buffer is
    // made then.
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), nullptr);
    if (size == 0) return record;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, block.data())) return record;
    void* value = nullptr;
    UINT length = 0;
    // The root query "\\" yields the fixed block; a shorter value is refused so the cast below
    // never reads past it.
    if (!VerQueryValueW(block.data(), u"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return record;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    // Each 32-bit half holds two words, high word first: MS 0x00020003 and LS 0x00040005 give {2,
    // 3, 4, 5}.
    record.product = {HIWORD(info->dwProductVersionMS), LOWORD(info->dwProductVersionMS),
                      HIWORD(info->dwProductVersionLS), LOWORD(info->dwProductVersionLS)};
    record.file = {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                   HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
    return record;
}

// The Dorrin installation's Plexcore.so: the same objects, its own record.
TEST(plexcore_version, the_record_carries_the_product_and_a_different_file_version)
{
    // This only compiles while the build's product and file versions differ; otherwise a read that
    // swapped the two would still pass.
    static_assert(product_version != file_version, "reading the wrong version would not show");
    constexpr words dorrin_product{TESS_HOST_DORRIN_PRODUCT_VERSION};
    constexpr words dorrin_file{TESS_HOST_DORRIN_FILE_VERSION};
    static_assert(dorrin_product != dorrin_file && dorrin_product != product_version);
    // Each entry pairs a library path with the two versions its record must carry; the second is
    // the Dorrin copy under its bin folder.
    const struct {
        std::filesystem::path plexcore;
        words product, file;
    } installations[] = {{host_test::plexcore_path, product_version, file_version},
                         {host_test::dorrin_host_dir / "bin" / "Plexcore.so", dorrin_product, dorrin_file}};
    for (const auto& i : installations) {
        // The path is widened to UTF-16 because read_version passes it to the wide version API.
        const version_record record = read_version(host_test::widen(i.plexcore.string()));
        EXPECT_EQ(record.product, i.product) << i.plexcore;
        EXPECT_EQ(record.file, i.file) << i.plexcore;
    }
}

TEST(plexcore_version, the_bare_name_finds_the_loaded_plexcore)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CComPtr<IUnknown> probe;
    // Creating the probe object is what brings Plexcore.so into the process; the bare-name read
    // below depends on it.
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::gdal_probe, nullptr, 0x17, IID_IUnknown,
                               reinterpret_cast<void**>(&probe)),
              S_OK);
    EXPECT_EQ(read_version(u"Plexcore.so").product, product_version);
    // The probe is released before CoUninitialize so no COM reference outlives the apartment it
    // was made in.
    probe.Release();
    CoUninitialize();
}

} // namespace
