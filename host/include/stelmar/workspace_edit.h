// A workspace's writing session: how a writer ends it, the one number it
// tunes, and the workspace's numbered capabilities. Answered by every
// workspace (file geodatabase, GeoPackage/SQLite, folder).
#pragma once

#include "winc/types.h"
#include "winc/unknown.h"
#include "winc/variant.h"

namespace stelmar {

// Both operations make every row stored so far durable: the insert cursors of
// the workspace still open are flushed (insert_cursor::flush) and the store
// is synced to disk. Neither undoes anything: rows already stored stay.
// S_OK; a failing flush gives its HRESULT and the driver's text (what could
// be flushed still is).
struct workspace_edit : IUnknown {
    WINC_IID("4EB51311-912C-4632-A539-9301547B1C87");
    // A writer that is done (called when it closes).
    virtual HRESULT finish_writing() = 0;
    // A writer that goes away without closing (after a failure).
    virtual HRESULT abandon_writing() = 0;
};

// Rows per transaction: a buffered insert cursor of a GeoPackage/SQLite store
// commits after that many rows (and on flush and release). One value per
// store, shared by every object of it; 1000 when nothing was put. File
// geodatabases store each row at once and only keep the number.
struct workspace_setting : IUnknown {
    WINC_IID("4BBC2553-CFAE-401F-9B69-F04F30CD36E3");
    virtual HRESULT get_rows_per_commit(LONG* rows) = 0;
    // S_OK; takes effect for the next commit of every cursor of the store.
    // rows < 1: E_INVALIDARG, nothing changed.
    virtual HRESULT put_rows_per_commit(LONG rows) = 0;
};

// Numbered capabilities of a workspace, by group and id.
namespace workspace_property {
inline constexpr LONG group_capabilities = 1;
// VT_BOOL VARIANT_TRUE: rasters stored in the workspace take high-precision
// spatial references. File geodatabases only.
inline constexpr LONG high_precision = 10;
} // namespace workspace_property

struct workspace_properties : IUnknown {
    WINC_IID("8749AEC2-FC54-427D-82CC-FCA6E50779D9");
    // S_OK + the value; S_FALSE + VT_EMPTY for a property the workspace does
    // not have. `value` must be empty on entry.
    virtual HRESULT get_property(LONG group, LONG id, VARIANT* value) = 0;
};

} // namespace stelmar
