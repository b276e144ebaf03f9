// What a table writer changes on its workspace for as long as it writes: the
// edit interface it ends the writing with, and the rows-per-commit setting
// raised for the writer's lifetime and put back at the end.
#pragma once

#include "stelmar/feature_workspace.h"
#include "stelmar/workspace_edit.h"
#include "winc/atl.h"

namespace tess {

class workspace_guard {
public:
    workspace_guard() = default;
    workspace_guard(const workspace_guard&) = delete;
    workspace_guard& operator=(const workspace_guard&) = delete;
    // The writer's clear has released already; a host that throws here has
    // nobody left to tell.
    ~workspace_guard();

    // Takes the workspace's edit interface (none when it does not answer),
    // saves its setting (0 without a setting interface) and raises it to
    // raised_setting.
    void take(stelmar::feature_workspace* workspace);
    // The writer closes: the edit interface's finishing operation, the saved
    // setting put back, the interface let go. The finishing operation's
    // result (S_OK when nothing was held).
    HRESULT finish();
    // The writer goes without closing: the abandoning operation, the setting
    // put back. Nothing when finish or release ran before.
    //
    // Both let the interface go before they call the host, so that what a
    // host method throws (it goes on to the writer operation's boundary)
    // leaves nothing to end a second time.
    void release();

    bool holds() const { return edit_ != nullptr; }
    LONG saved_setting() const { return saved_; }

    static constexpr LONG raised_setting = 100000;

private:
    void restore_setting(stelmar::workspace_edit* edit) const;

    CComPtr<stelmar::workspace_edit> edit_;
    LONG saved_ = 0;
};

} // namespace tess
