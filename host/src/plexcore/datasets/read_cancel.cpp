#include "datasets/read_cancel.h"

#include "datasets/sqlite_connection.h"

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

namespace host {
namespace {

std::atomic<cancel_check> current_check{nullptr};
std::atomic<int> reads_in_progress{0};
std::atomic<unsigned> interruptions{0};

// SQLite's progress handler: non-zero interrupts the running statement.
// Writes are never interrupted: only while a read is in progress.
int on_progress(void*)
{
    if (reads_in_progress.load(std::memory_order_relaxed) == 0) return 0;
    const cancel_check check = current_check.load(std::memory_order_relaxed);
    if (check == nullptr || check() == 0) return 0;
    interruptions.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

// Virtual machine steps between two questions: often enough to stop at
// once, rarely enough to cost nothing measurable.
constexpr int steps_per_question = 1000;

} // namespace

void set_cancel_check(cancel_check check) noexcept { current_check.store(check); }

void watch_for_cancel(GDALDataset* dataset) noexcept
{
    if (sqlite3* connection = sqlite_connection(dataset))
        sqlite3_progress_handler(connection, steps_per_question, &on_progress, nullptr);
}

cancellable_read::cancellable_read(std::string table)
    : table_(std::move(table)), interruptions_at_start_(interruptions.load())
{
    reads_in_progress.fetch_add(1);
}

cancellable_read::~cancellable_read() { reads_in_progress.fetch_sub(1); }

bool cancellable_read::interrupted() const noexcept { return interruptions.load() != interruptions_at_start_; }

void cancellable_read::check() const
{
    const cancel_check check = current_check.load();
    if (interrupted() || (check != nullptr && check() != 0))
        throw std::runtime_error("reading the rows of '" + table_ + "' was cancelled");
}

} // namespace host
