/*
 * Holds a workspace's edit interface and its former rows-per-commit setting, so that a writer can
 * finish or abandon writing and put the setting back.
 */
#include "writing/workspace_guard.h"

#include "entry/boundary.h"

#include <utility>

namespace tess {

void workspace_guard::take(stelmar::feature_workspace* workspace)
{
    edit_.Release();
    saved_ = 0;
    if (!workspace) return;
    edit_ = CComQIPtr<stelmar::workspace_edit>(workspace);
    CComQIPtr<stelmar::workspace_setting> setting(workspace);
    if (!setting) return;
    setting->get_rows_per_commit(&saved_);
    // The edit interface is taken before the setting is looked for, so a workspace without a
    // setting interface is still ended by finish or release.
    setting->put_rows_per_commit(raised_setting);
}

workspace_guard::~workspace_guard()
{
    guarded_quietly(0, [this] {
        release();
        return 0;
    });
}

void workspace_guard::restore_setting(stelmar::workspace_edit* edit) const
{
    CComQIPtr<stelmar::workspace_setting> setting(edit);
    if (setting) setting->put_rows_per_commit(saved_);
}

HRESULT workspace_guard::finish()
{
    if (!edit_) return S_OK;
    const CComPtr<stelmar::workspace_edit> edit = std::move(edit_);
    const HRESULT finished = edit->finish_writing();
    // The setting goes back even when finishing failed, and the caller still gets the finishing
    // result.
    restore_setting(edit);
    return finished;
}

void workspace_guard::release()
{
    if (!edit_) return;
    const CComPtr<stelmar::workspace_edit> edit = std::move(edit_);
    edit->abandon_writing();
    restore_setting(edit);
}

} // namespace tess
