/*
 * Prepares the feature dataset for a path of the form <gdb>/<fds>/<name>. It makes the geodatabase
 * if needed, opens it through the file-geodatabase workspace factory, then opens the feature
 * dataset or creates it with the given reference.
 */
#include "writing/feature_dataset_target.h"

#include "writing/ensure_container.h"
#include "writing/target_path.h"
#include "writing/to_lower_copy.h"
#include "writing/workspace_creation.h"

#include "stelmar/class_ids.h"
#include "stelmar/feature_dataset.h"
#include "stelmar/feature_workspace.h"
#include "stelmar/workspace.h"
#include "stelmar/workspace_factory.h"
#include "winc/atl.h"

namespace tess {

bool open_or_create_feature_dataset(const wide_string& path, stelmar::spatial_reference* reference)
{
    const wide_string dataset = parent_of(path);
    // No parent means no dataset to prepare.
    if (dataset.empty()) return true;
    const wide_string geodatabase = parent_of(dataset);
    // Only a ".gdb" grandparent marks a feature dataset; for "x.gdb/roads" the grandparent lacks
    // it and nothing is done.
    if (to_lower_copy(extension_of(geodatabase)) != u".gdb") return true;
    // The dataset's parent is the geodatabase, so this creates the .gdb when it is missing.
    if (!ensure_container(dataset, {u".gdb"}, create_file_gdb)) return false;

    CComPtr<stelmar::workspace_factory> factory;
    if (FAILED(factory.CoCreateInstance(stelmar::clsid::file_gdb_workspace_factory)) || !factory) return false;
    CComPtr<stelmar::workspace> workspace;
    if (factory->open_from_file(CComBSTR(static_cast<int>(geodatabase.size()), geodatabase.c_str()), 0,
                                &workspace) != S_OK)
        return false;
    CComQIPtr<stelmar::feature_workspace> feature_workspace(workspace.p);
    if (!feature_workspace) return false;

    const wide_string name = last_element_of(dataset, false);
    CComBSTR name_text(static_cast<int>(name.size()), name.c_str());
    CComPtr<stelmar::feature_dataset> opened;
    // An existing feature dataset is used as it is, whatever its reference.
    if (feature_workspace->open_feature_dataset(name_text, &opened) == S_OK) return true;
    opened.Release();
    CComPtr<stelmar::feature_dataset> made;
    if (feature_workspace->create_feature_dataset(name_text, reference, &made) != S_OK) return false;
    // The failed open was expected; its text must not pass for a later
    // failure's reason.
    SetErrorInfo(0, nullptr);
    return true;
}

} // namespace tess
