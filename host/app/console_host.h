// The host object of the application: R's text goes to the terminal as it
// comes, progress to a bar (or lines) on stderr, and Ctrl-C to R.
#pragma once

#include "host_object_layout.h"

#include <atomic>
#include <string>

namespace tessellon {

enum class progress_style { bar, plain, none };

// bar on a terminal, plain lines otherwise.
progress_style default_progress_style();

class console_host final : public tess::host_object {
public:
    explicit console_host(progress_style style) : style_(style) {}

    bool poll_break() override;
    void host_message(const tess::wide_char* text, int severity) override;
    void progress_pos(int position) override;
    void progress_label(const tess::wide_char* text) override;

    // An error arrived since the last call.
    bool take_error() noexcept { return error_.exchange(false); }

    // While set, R ending ends the process as a failed run: the tool did
    // not return.
    void set_tool_running(bool running) noexcept { tool_running_.store(running); }

private:
    void end_bar();

    progress_style style_;
    std::atomic<bool> error_{false};
    std::atomic<bool> bar_drawn_{false};
    std::atomic<bool> tool_running_{false};
    std::string label_;
    int position_ = 0;
};

} // namespace tessellon
