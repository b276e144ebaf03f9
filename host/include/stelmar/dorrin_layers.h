// The Dorrin host's interfaces of its open map's layers and members, and of
// its geoprocessing utilities, where its object model differs from the
// Nuvex host's (map_layers.h, geoprocessing_utilities.h).
#pragma once

#include "winc/unknown.h"
#include "winc/types.h"

namespace stelmar {

struct feature_class;
struct selection_set;
struct gp_array;

// A layer drawing a feature class, with the user's selection.
struct dorrin_feature_layer : IUnknown {
    WINC_IID("405D0BCA-22C8-4714-9349-D0B05136555E");
    // S_OK + the layer's feature class, S_FALSE + null for a broken layer.
    virtual HRESULT get_feature_class(feature_class** data) = 0;
    // S_OK + the user's selection (possibly of no row); fails when the layer
    // keeps its selection elsewhere (table_selection).
    virtual HRESULT get_selection_set(selection_set** selection) = 0;
};

// The selection of a layer or table view.
struct table_selection : IUnknown {
    WINC_IID("25183F49-A128-497D-95C3-049A68990C9D");
    virtual HRESULT get_selection_set(selection_set** selection) = 0;
};

// What limits the rows a layer shows: a selection it was defined with and a
// definition query (a where clause).
struct layer_definition : IUnknown {
    WINC_IID("09A22F08-B6CF-45E2-9F3B-E16B97701A7A");
    // S_OK + the definition's selection, S_FALSE + null when it has none.
    virtual HRESULT get_definition_selection_set(selection_set** selection) = 0;
    // S_OK + the query text (null or empty: no query).
    virtual HRESULT get_definition_query(BSTR* query) = 0;
};

// A layer showing a raster; the raster answers colormap_access.
struct dorrin_raster_layer : IUnknown {
    WINC_IID("CFC2AEB0-C66C-4D50-8778-F11E4826AB70");
    virtual HRESULT get_raster(IUnknown** raster) = 0;
};

// A second face of raster layers: an object that may answer raster_dataset.
struct dorrin_raster_layer_data : IUnknown {
    WINC_IID("B2E66988-45EA-4869-91F9-74741DE8F9F3");
    virtual HRESULT get_object(IUnknown** data) = 0;
};

// A map member with a validity flag (VARIANT_FALSE: its data is missing).
struct member_validity : IUnknown {
    WINC_IID("9E3973FC-6138-46AD-9C03-95639153403C");
    virtual HRESULT get_valid(VARIANT_BOOL* valid) = 0;
};

// The Dorrin face of geoprocessing_utilities: lookups in the open map that
// answer the dataset behind a name, and the environment.
struct dorrin_geoprocessing_utilities : IUnknown {
    WINC_IID("F6136AC1-87E3-413A-8C90-AD714C051CFC");
    // S_OK + the layer (answering layer), S_FALSE + null when none has the name.
    virtual HRESULT find_layer(BSTR name, IUnknown** found) = 0;
    // S_OK + the map member, S_FALSE + null when none has the name.
    virtual HRESULT find_map_member(BSTR name, IUnknown** found) = 0;
    // S_OK + the environment object, which answers gp_environment_holder.
    virtual HRESULT get_environment(IUnknown** environment) = 0;
};

} // namespace stelmar
