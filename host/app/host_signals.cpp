#include "host_signals.h"

#include <atomic>
#include <csignal>

namespace tessellon {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void note_interrupt(int) { interrupted.store(true); }

} // namespace

void catch_interrupts() { std::signal(SIGINT, note_interrupt); }

bool take_interrupt() noexcept { return interrupted.exchange(false); }

} // namespace tessellon
