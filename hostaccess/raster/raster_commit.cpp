// commit and save_as: what was written and set on a raster reaches its
// dataset, or a copy of the raster is stored under a new path.
#include "datasets/host_dataset_object.h"
#include "entry/boundary.h"
#include "entry/server_context.h"
#include "raster/host_raster_object.h"
#include "raster/new_raster_target.h"
#include "raster/raster_formats.h"
#include "writing/target_path.h"

#include "stelmar/class_ids.h"
#include "stelmar/colormap_access.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/names.h"
#include "stelmar/raster_dataset.h"
#include "stelmar/workspace.h"

namespace tess {

dataset_object* host_raster_object::commit(const std::string& option) noexcept
{
    return guarded<dataset_object*>(nullptr, [&]() -> dataset_object* {
        // The current block and its window are dropped first, so a later select_block starts from
        // an empty block.
        release_block();
        CComQIPtr<stelmar::raster_lineage> lineage(raster.p);
        if (!lineage) return nullptr;
        CComPtr<stelmar::raster_dataset> dataset;
        if (FAILED(lineage->get_raster_dataset(&dataset)) || !dataset) return nullptr;
        // The flag is cleared before the copy, so a second commit without new writes skips it even
        // if this copy does not happen.
        if (modified) {
            modified = false;
            CComQIPtr<stelmar::colormap_access> access(raster.p);
            CComPtr<stelmar::colormap> colors;
            if (access) access->get_colormap(&colors);
            CComQIPtr<stelmar::raster_dataset_colormap> target(dataset.p);
            if (colors && target) target->put_colormap(colors);
        }
        // Any other option, including an empty one, builds neither statistics nor pyramids.
        if (option == "build-stats") {
            if (CComQIPtr<stelmar::raster_statistics> statistics(dataset.p); statistics)
                statistics->compute_statistics(0);
        } else if (option == "build-pyramid") {
            if (CComQIPtr<stelmar::raster_pyramids> pyramids(dataset.p); pyramids) pyramids->build_pyramids(1, 0);
        }
        CComQIPtr<stelmar::dataset> data(dataset.p);
        if (!data) return nullptr;
        return wrap_dataset(data);
    });
}

bool host_raster_object::save_as(const wide_string& path) noexcept
{
    return guarded(false, [&] {
        // keep is called only after save_as succeeds, so every earlier return leaves the target
        // without it.
        new_raster_target target(path);
        if (!target.ensure_gdb()) return false;
        CComQIPtr<stelmar::raster_save_as> saver(raster.p);
        if (!saver) return false;
        CComPtr<stelmar::geoprocessing_utilities> utilities;
        if (FAILED(utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, any_server_context)) || !utilities) return false;
        CComPtr<stelmar::dataset_name> name;
        // The BSTR takes its length from path.size() and not from a terminator.
        CComBSTR path_text(static_cast<int>(path.size()), path.c_str());
        if (FAILED(utilities->make_dataset_name(path_text, &name)) || !name) return false;
        CComQIPtr<stelmar::dataset_workspace_name> in_workspace(name.p);
        CComPtr<stelmar::workspace_name> workspace_name;
        if (!in_workspace || FAILED(in_workspace->get_workspace_name(&workspace_name)) || !workspace_name)
            return false;
        LONG type = 0;
        // If the call fails, type stays 0.
        workspace_name->get_workspace_type(&type);
        CComQIPtr<stelmar::openable_name> openable(workspace_name.p);
        CComPtr<IUnknown> opened;
        if (!openable || FAILED(openable->open(&opened)) || !opened) return false;
        CComQIPtr<stelmar::workspace> workspace(opened.p);
        if (!workspace) return false;
        CComBSTR dataset_name;
        name->get_name(&dataset_name);
        CComBSTR format(u"");
        // Only folder workspaces get a format, chosen from the dataset name's extension; other
        // workspaces are passed an empty format.
        if (type == stelmar::workspace_type::folder) {
            const wide_string text = dataset_name ? wide_string(dataset_name.m_str, dataset_name.Length()) : u"";
            format = raster_format_for_extension(extension_of(text)).c_str();
        }
        CComPtr<stelmar::dataset> saved;
        // Only S_OK counts as success; any other result, including S_FALSE, returns false.
        if (saver->save_as(dataset_name, workspace, format, &saved) != S_OK) return false;
        target.keep();
        return true;
    });
}

} // namespace tess
