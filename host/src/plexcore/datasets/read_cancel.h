// The host's cancel state. Whoever runs the host gives it a check (the R side
// maps R's pending interrupt onto it); a read asks it between its batches,
// and SQLite asks it while a statement of the read runs, so that a where
// clause that never ends stops with a failure instead of holding the caller.
#pragma once

#include <string>

class GDALDataset;

namespace host {

// Non-zero: stop. SQLite may ask on a thread of GDAL's own (GeoPackage reads
// its Arrow stream on one), so a check only looks at state and calls nothing
// that belongs to its owner's thread.
using cancel_check = int (*)();
// Null: nothing cancels.
void set_cancel_check(cancel_check check) noexcept;

// Lets SQLite ask the check while statements run on the connection of a
// GeoPackage or SQLite dataset (others have none), for as long as it is
// open (datasets of other drivers are left alone); the store calls it when
// it opens a dataset, before anything reads.
// (GeoPackage's Arrow stream runs its statements on that connection from a
// thread of its own, so it is set up once, while nothing uses it.)
void watch_for_cancel(GDALDataset* dataset) noexcept;

// A stretch of reading rows of `table`. While one lives, SQLite's
// statements on watched connections are interrupted when the check says
// stop; at other times (writes) they never are.
class cancellable_read {
public:
    explicit cancellable_read(std::string table);
    ~cancellable_read();
    cancellable_read(const cancellable_read&) = delete;
    cancellable_read& operator=(const cancellable_read&) = delete;

    // Throws std::runtime_error ("reading the rows of '<table>' was
    // cancelled") when the check says stop, or said so to SQLite during this
    // read.
    void check() const;
    // Whether SQLite was interrupted for a stop during this read: a failure
    // that followed is the cancel, not the store's.
    bool interrupted() const noexcept;

private:
    std::string table_;
    unsigned interruptions_at_start_;
};

} // namespace host
