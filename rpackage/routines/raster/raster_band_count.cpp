#include "routines/raster/raster_band_count.h"

#include "winc/atl.h"

#include <string_view>

namespace tess::r {
namespace {

// The elements of a one-dimensional array, read while it is locked.
class locked_elements {
public:
    explicit locked_elements(SAFEARRAY* array) : array_(array && SUCCEEDED(SafeArrayLock(array)) ? array : nullptr) {}
    locked_elements(const locked_elements&) = delete;
    locked_elements& operator=(const locked_elements&) = delete;
    ~locked_elements()
    {
        if (array_) SafeArrayUnlock(array_);
    }

    ULONG count() const { return array_ && array_->cDims == 1 ? array_->rgsabound[0].cElements : 0; }
    template <class T>
    const T& at(ULONG i) const
    {
        return static_cast<const T*>(array_->pvData)[i];
    }

private:
    SAFEARRAY* array_;
};

bool is_array_of(const VARIANT& value, VARTYPE element_type)
{
    return value.vt == (VT_ARRAY | element_type) && value.parray;
}

// The names array and values array of a named_list, whose two elements pair
// holds; false for another form. The values array is tagged as VARIANTs
// whatever it holds: a list whose values share one type may store them bare.
bool named_list_parts(const locked_elements& pair, const VARIANT*& names, const VARIANT*& values)
{
    if (pair.count() != 2) return false;
    names = &pair.at<VARIANT>(0);
    values = &pair.at<VARIANT>(1);
    VARTYPE stored = VT_EMPTY;
    return is_array_of(*names, VT_BSTR) && is_array_of(*values, VT_VARIANT) &&
           SUCCEEDED(SafeArrayGetVartype(values->parray, &stored)) && stored == VT_VARIANT;
}

SAFEARRAY* array_or_null(const VARIANT& value) { return is_array_of(value, VT_VARIANT) ? value.parray : nullptr; }

} // namespace

std::optional<int64_t> raster_band_count(raster_object& raster)
{
    CComVariant info;
    VARIANT described = raster.rasterinfo();
    info.Attach(&described);
    locked_elements pair(array_or_null(info));
    const VARIANT* names = nullptr;
    const VARIANT* values = nullptr;
    if (!named_list_parts(pair, names, values)) return std::nullopt;
    locked_elements keys(names->parray);
    locked_elements entries(values->parray);
    for (ULONG i = 0; i < keys.count() && i < entries.count(); ++i) {
        const BSTR key = keys.at<BSTR>(i);
        if (!key || std::u16string_view(key) != u"bands") continue;
        const VARIANT& bands = entries.at<VARIANT>(i);
        locked_elements band_pair(array_or_null(bands));
        const VARIANT* band_names = nullptr;
        const VARIANT* band_values = nullptr;
        if (!named_list_parts(band_pair, band_names, band_values)) return std::nullopt;
        return locked_elements(band_names->parray).count();
    }
    return std::nullopt;
}

} // namespace tess::r
