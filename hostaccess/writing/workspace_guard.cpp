#include "writing/workspace_guard.h"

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
    setting->put_rows_per_commit(raised_setting);
}

void workspace_guard::restore_setting() noexcept
{
    CComQIPtr<stelmar::workspace_setting> setting(edit_.p);
    if (setting) setting->put_rows_per_commit(saved_);
}

HRESULT workspace_guard::finish() noexcept
{
    if (!edit_) return S_OK;
    const HRESULT finished = edit_->finish_writing();
    restore_setting();
    edit_.Release();
    return finished;
}

void workspace_guard::release() noexcept
{
    if (!edit_) return;
    edit_->abandon_writing();
    restore_setting();
    edit_.Release();
}

} // namespace tess
