// Making tables, feature classes and feature datasets in a store: what the
// feature workspace and feature dataset objects do for their create methods.
#pragma once

#include "datasets/store_handle.h"

#include "stelmar/feature_dataset.h"
#include "stelmar/fields.h"
#include "stelmar/spatial_reference.h"
#include "stelmar/uid.h"

#include <memory>
#include <string>

namespace host {

struct creation_request {
    BSTR name = nullptr;
    stelmar::fields* fields = nullptr;
    stelmar::uid* class_id = nullptr;
    stelmar::uid* extension_class_id = nullptr;
    bool feature_class = false;
    LONG feature_type = 0;       // feature classes
    BSTR shape_field = nullptr;  // feature classes
};

// S_OK and the new dataset asked for as `riid`; inside `feature_dataset`
// (as the store names it) when that is not empty. Failures report their
// reason and leave no layer behind.
HRESULT create_dataset(const std::shared_ptr<store_handle>& store, const std::string& feature_dataset,
                       const creation_request& request, REFIID riid, void** out);

// feature_workspace::open_feature_dataset and create_feature_dataset.
HRESULT open_feature_dataset_named(const std::shared_ptr<store_handle>& store, BSTR name,
                                   stelmar::feature_dataset** out);
HRESULT create_feature_dataset(const std::shared_ptr<store_handle>& store, BSTR name,
                               stelmar::spatial_reference* reference, stelmar::feature_dataset** out);

} // namespace host
