// The members of the host's open map that callers inside the host process
// reach by name: layers over feature classes, raster datasets and images, and
// other members (standalone tables). map_registration fills the map.
#pragma once

#include "winc/unknown.h"
#include "winc/safearray.h"
#include "winc/types.h"

namespace stelmar {

struct feature_class;

// Every layer answers it.
struct layer : IUnknown {
    WINC_IID("B78A1AEF-0BC3-4E60-90F0-ED43945C0AA7");
    // VARIANT_FALSE when the data behind the layer is missing (broken source).
    virtual HRESULT get_valid(VARIANT_BOOL* valid) = 0;
    virtual HRESULT get_name(BSTR* name) = 0;
};

// A layer drawing a feature class; it also answers layer_display.
struct feature_layer : IUnknown {
    WINC_IID("DD8E2EBE-8AEE-4645-94C3-BED7CE785411");
    // S_OK + the layer's feature class, S_FALSE + null for a broken layer.
    virtual HRESULT get_feature_class(feature_class** data) = 0;
};

struct display;

// A feature layer's drawing side: what it displays may be a joined or
// filtered view of its feature class.
struct layer_display : IUnknown {
    WINC_IID("995E5D6D-23C6-496F-8C23-0AD4F726B395");
    // S_OK + the display object, S_FALSE + null when the layer draws nothing.
    virtual HRESULT get_display(display** shown) = 0;
};

struct display : IUnknown {
    WINC_IID("8984D65A-A08F-4A7C-986C-83320012DBBA");
    // S_OK + the data drawn (normally answering feature_class), S_FALSE + null.
    virtual HRESULT get_data(IUnknown** data) = 0;
};

struct raster_layer : IUnknown {
    WINC_IID("C29BE0E6-2B87-4645-87A8-1AA1AC2AF242");
    // S_OK + the raster dataset's object, S_FALSE + null for a broken layer.
    virtual HRESULT get_data(IUnknown** data) = 0;
};

// A layer showing an image through a raster; the raster answers
// colormap_access, which leads to the raster dataset.
struct image_layer : IUnknown {
    WINC_IID("6868C91F-CD62-4773-B638-55066E3BD04E");
    // S_OK + the raster, S_FALSE + null for a broken layer.
    virtual HRESULT get_raster(IUnknown** raster) = 0;
};

// Member kinds map_registration makes from a catalog path.
namespace layer_kind {
inline constexpr LONG feature = 1;
inline constexpr LONG raster = 2;
inline constexpr LONG image = 3;
} // namespace layer_kind

// The host application fills its open map through this interface of the
// process-wide map object (class open_map; every instance shares one map).
// Names are unique without regard to ASCII case; adding a name replaces the
// member of that name.
struct map_registration : IUnknown {
    WINC_IID("EE74B68F-AF6D-49C0-8466-74089FBA13C7");
    // A layer of `kind` over the dataset at `catalog_path`. A path that does
    // not open gives a layer whose validity flag is false (a broken source);
    // `valid` VARIANT_FALSE forces that. E_INVALIDARG for an unknown kind or
    // an empty name.
    virtual HRESULT add_layer(BSTR name, LONG kind, BSTR catalog_path, VARIANT_BOOL valid) = 0;
    // Any object, found as it is by both lookups (a layer when it answers
    // layer, else a map member): how the host adds standalone tables and how
    // tests add doubles.
    virtual HRESULT add_member(BSTR name, IUnknown* member) = 0;
    // S_OK when removed, S_FALSE when no member has that name.
    virtual HRESULT remove(BSTR name) = 0;
    virtual HRESULT clear() = 0;
    // The user's selection in the feature layer `name`: a VT_I4 vector of
    // row ids (possibly empty: a selection of nothing); null clears it (no
    // selection). E_INVALIDARG for a name that is no feature layer or another
    // array type.
    virtual HRESULT select_ids(BSTR name, SAFEARRAY* ids) = 0;
    // The definition of the feature layer `name`: its definition query (a
    // where clause; null or empty: none) and the row ids it was defined with
    // (a VT_I4 vector, possibly empty; null: none). Only the Dorrin host's
    // layers show it. E_INVALIDARG as select_ids.
    virtual HRESULT define_layer(BSTR name, BSTR query, SAFEARRAY* ids) = 0;
};

} // namespace stelmar
