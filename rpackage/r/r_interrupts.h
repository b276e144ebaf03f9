// R's interrupt state. An interrupt (Ctrl-C) that R's evaluator meets while
// our C++ objects are alive would jump out of their frames: it is no error
// condition, so an error catcher lets it pass. Code that lets R evaluate
// holds interrupts off instead; one that arrives meanwhile stays pending, and
// the routine's outermost frame serves it once everything below is gone.
#pragma once

namespace tess::r {

// While one lives, R leaves interrupts pending (R's own suspension, as R
// uses it around its critical sections). Restoring does not serve them.
class interrupts_held {
public:
    interrupts_held() noexcept;
    ~interrupts_held();
    interrupts_held(const interrupts_held&) = delete;
    interrupts_held& operator=(const interrupts_held&) = delete;

private:
    int was_suspended_;
};

// An interrupt waits and nothing holds it off.
bool interrupt_ready() noexcept;

// R's evaluator looks for interrupts and time limits once every thousand
// steps, on one count that both threads advance in process: the host
// thread's R work may take every one of those looks, and with them the R
// thread's only chance to see a Ctrl-C or a time limit. A routine whose call
// was handed off therefore looks once itself, in its outermost frame.
void owe_interrupt_check() noexcept;
// True once after owe_interrupt_check.
bool take_owed_interrupt_check() noexcept;

} // namespace tess::r
