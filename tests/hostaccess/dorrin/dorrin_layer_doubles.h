// Doubles of the Dorrin host's layers: a feature layer with its selection,
// its table view's selection and its definition.
#pragma once

#include "cursor_doubles.h"

#include "stelmar/dorrin_layers.h"

#include <string>

namespace tess::testing {

// The table view's selection of a layer: its own object, since its getter
// has the feature layer's form.
class fake_view_selection final : public fake_com<stelmar::table_selection> {
public:
    HRESULT get_selection_set(stelmar::selection_set** out) override { return hand_out(set, out, S_FALSE); }
    CComPtr<stelmar::selection_set> set;
};

class fake_dorrin_layer final : public fake_com<stelmar::layer, stelmar::dorrin_feature_layer,
                                                stelmar::layer_definition, stelmar::member_validity> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == winc::iid_of<stelmar::table_selection>() && view.p) return view->QueryInterface(riid, object);
        return fake_com::QueryInterface(riid, object);
    }
    HRESULT get_valid(VARIANT_BOOL* out) override
    {
        *out = valid ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_name(BSTR* out) override
    {
        *out = copy_bstr(u"dorrin layer");
        return S_OK;
    }
    HRESULT get_feature_class(stelmar::feature_class** out) override
    {
        return hand_out(feature_class, out, S_FALSE);
    }
    // The feature layer's own selection; E_NOTIMPL sends the caller to the
    // table view's.
    HRESULT get_selection_set(stelmar::selection_set** out) override
    {
        ++selection_asks;
        if (layer_selection_answer != S_OK) {
            *out = nullptr;
            return layer_selection_answer;
        }
        return hand_out(layer_selection, out, S_OK);
    }
    HRESULT get_definition_selection_set(stelmar::selection_set** out) override
    {
        return hand_out(definition_selection, out, S_FALSE);
    }
    HRESULT get_definition_query(BSTR* out) override
    {
        ++query_reads;
        // An empty query comes as empty text, not as null.
        *out = copy_bstr(definition_query);
        return S_OK;
    }

    bool valid = true;
    CComPtr<stelmar::feature_class> feature_class;
    HRESULT layer_selection_answer = S_OK;
    CComPtr<stelmar::selection_set> layer_selection;
    CComPtr<stelmar::selection_set> definition_selection;
    std::u16string definition_query;
    fake_ptr<fake_view_selection> view;
    int selection_asks = 0;
    int query_reads = 0;
};

} // namespace tess::testing
