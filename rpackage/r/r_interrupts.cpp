#include "r/r_interrupts.h"

#include "r/r_api.h"

#include <utility>

// Exported by R, declared only in a header meant for graphics devices.
extern "C" {
extern Rboolean R_interrupts_suspended;
extern int R_interrupts_pending;
}

namespace tess::r {

interrupts_held::interrupts_held() noexcept : was_suspended_(R_interrupts_suspended)
{
    R_interrupts_suspended = TRUE;
}

interrupts_held::~interrupts_held() { R_interrupts_suspended = was_suspended_ ? TRUE : FALSE; }

bool interrupt_ready() noexcept { return R_interrupts_pending && !R_interrupts_suspended; }

namespace {
// Touched only by the R thread.
bool check_owed = false;
} // namespace

void owe_interrupt_check() noexcept { check_owed = true; }

bool take_owed_interrupt_check() noexcept { return std::exchange(check_owed, false); }

} // namespace tess::r
