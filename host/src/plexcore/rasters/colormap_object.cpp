/*
 * Keeps colour maps as COM objects holding a vector of packed colour words, copied whole on every
 * get and put. make_colormap packs each GDAL entry's first three components and drops the fourth.
 * color_table_of goes the other way for any colour map, including foreign ones, by calling
 * get_colors and unpacking the words with alpha set to 255.
 */
#include "rasters/colormap_object.h"

#include "com_object.h"
#include "datasets/object_support.h"

#include <gdal_priv.h>

#include <cstring>
#include <vector>

namespace host {
namespace {

class colormap_object final : public com_object<colormap_object, stelmar::colormap> {
public:
    colormap_object() = default;
    explicit colormap_object(std::vector<LONG> words) : words_(std::move(words)) {}

    HRESULT get_colors(VARIANT* colors) override
    {
        if (colors == nullptr) return E_POINTER;
        // Each call makes a new zero-based array the caller owns through the VARIANT, and an empty
        // map gives an empty array.
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, ULONG(words_.size()));
        if (array == nullptr) return E_OUTOFMEMORY;
        if (!words_.empty()) std::memcpy(array->pvData, words_.data(), words_.size() * sizeof(LONG));
        VariantInit(colors);
        colors->vt = VT_ARRAY | VT_I4;
        colors->parray = array;
        return S_OK;
    }

    HRESULT put_colors(VARIANT colors) override
    {
        // Only a one-dimensional array of 32-bit integers is taken, and the stored words stay
        // unchanged on refusal.
        if (colors.vt != (VT_ARRAY | VT_I4) || colors.parray == nullptr || SafeArrayGetDim(colors.parray) != 1)
            return report_failure(E_INVALIDARG, u"colours are a vector of 32-bit colour words");
        LONG low = 0, high = -1;
        SafeArrayGetLBound(colors.parray, 1, &low);
        SafeArrayGetUBound(colors.parray, 1, &high);
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(colors.parray, &data))) return E_FAIL;
        const auto* first = static_cast<const LONG*>(data);
        // The count comes from the bounds, so bounds 1 to 3 give three words, copied from the
        // first element whatever the lower bound is.
        words_.assign(first, first + (high - low + 1));
        SafeArrayUnaccessData(colors.parray);
        return S_OK;
    }

private:
    std::vector<LONG> words_;
};

} // namespace

HRESULT make_colormap(const GDALColorTable& table, stelmar::colormap** out)
{
    std::vector<LONG> words;
    for (int i = 0; i < table.GetColorEntryCount(); ++i) {
        const GDALColorEntry* entry = table.GetColorEntry(i);
        // An entry of 255, 128, 0 packs to 0x0080FF.
        words.push_back(LONG(unsigned(entry->c1) | unsigned(entry->c2) << 8 | unsigned(entry->c3) << 16));
    }
    return colormap_object::create_instance(winc::iid_of<stelmar::colormap>(), reinterpret_cast<void**>(out),
                                            std::move(words));
}

std::optional<GDALColorTable> color_table_of(stelmar::colormap* colors)
{
    if (colors == nullptr) return std::nullopt;
    CComVariant words;
    // Anything other than S_OK from get_colors, S_FALSE included, gives nullopt.
    if (colors->get_colors(&words) != S_OK || words.vt != (VT_ARRAY | VT_I4) || words.parray == nullptr)
        return std::nullopt;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(words.parray, 1, &low);
    SafeArrayGetUBound(words.parray, 1, &high);
    GDALColorTable table;
    const auto* word = static_cast<const LONG*>(words.parray->pvData);
    for (LONG i = 0; i <= high - low; ++i) {
        const auto w = static_cast<unsigned>(word[i]);
        // The top byte is ignored: 0x0080FF gives 255, 128, 0 at full opacity. Entries are indexed
        // from 0 whatever the array's lower bound.
        const GDALColorEntry entry{short(w & 0xFF), short(w >> 8 & 0xFF), short(w >> 16 & 0xFF), 255};
        table.SetColorEntry(int(i), &entry);
    }
    return table;
}

} // namespace host

namespace plexcore {

// Starts with no colours, through the default constructor.
HRESULT create_colormap(REFIID riid, void** object) { return host::colormap_object::create_instance(riid, object); }

} // namespace plexcore
