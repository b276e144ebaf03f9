/*
 * Routes R's output to the terminal by severity: 0 goes straight to stdout, 1 is an error on
 * stderr, other values are warnings, and null text or a negative severity only closes an open
 * progress bar. Progress is either one bar redrawn in place with the current label or a line per
 * update, chosen by whether stderr is a terminal. bar_drawn_ records that the bar's line is still
 * open, so the next stderr text starts on a line of its own.
 */
#include "console_host.h"

#include "host_signals.h"
#include "utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace tessellon {
namespace {

constexpr int bar_width = 30;

void print_line(std::FILE* stream, const char* prefix, const std::string& text)
{
    // Avoids a doubled line end when R's text already ends with one.
    const bool ends_line = !text.empty() && text.back() == '\n';
    std::fprintf(stream, "%s%s%s", prefix, text.c_str(), ends_line ? "" : "\n");
    std::fflush(stream);
}

// R ended (q() in the tool) before the tool returned: a failure, with R's
// status when R gave one.
[[noreturn]] void end_run_without_tool(const std::string& status_text)
{
    // Joins every digit in the text into one number: "3" gives 3; text with no digits, or only
    // zeros, exits with 1, so an ended run never reads as a success.
    int status = 0;
    for (char c : status_text)
        if (c >= '0' && c <= '9') status = status * 10 + (c - '0');
    std::fflush(stdout);
    std::fputs("tessellon: R ended before the tool returned\n", stderr);
    std::fflush(stderr);
    // _exit skips the streams' own flushing, hence the explicit flushes above.
    _exit(status != 0 ? status : 1);
}

} // namespace

progress_style default_progress_style()
{
    return isatty(STDERR_FILENO) ? progress_style::bar : progress_style::plain;
}

bool console_host::poll_break() { return take_interrupt(); }

void console_host::end_bar()
{
    // exchange clears the flag, so the closing line end is written once per drawn bar.
    if (bar_drawn_.exchange(false)) std::fputs("\n", stderr);
}

void console_host::host_message(const tess::wide_char* text, int severity)
{
    // A run's end, and the mark before each command, print nothing.
    if (!text || severity < 0) {
        end_bar();
        return;
    }
    const std::string utf8 = to_utf8(text);
    if (severity == tess::r_ended_severity) {
        if (tool_running_.load()) end_run_without_tool(utf8);
        return;
    }
    if (severity == 1 && utf8 == "\n") return;
    if (severity == 0) {
        std::fputs(utf8.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    // Closing the bar and flushing stdout first keeps the terminal's text in the order it arrived.
    end_bar();
    std::fflush(stdout);
    if (severity == 1) {
        error_.store(true);
        print_line(stderr, "", utf8);
    } else {
        print_line(stderr, "Warning: ", utf8);
    }
}

void console_host::progress_pos(int position)
{
    position_ = std::clamp(position, 0, 100);
    if (style_ == progress_style::plain) {
        std::fprintf(stderr, "progress %d%%\n", position_);
    } else if (style_ == progress_style::bar) {
        // At 45%, 45 * 30 / 100 gives 13 '#' and 17 spaces; '\r' redraws the same line.
        const int filled = position_ * bar_width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%% %s", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(bar_width - filled), ' ').c_str(), position_, label_.c_str());
        bar_drawn_.store(true);
    }
    std::fflush(stderr);
}

void console_host::progress_label(const tess::wide_char* text)
{
    label_ = text ? to_utf8(text) : std::string();
    if (style_ == progress_style::plain) {
        std::fprintf(stderr, "progress: %s\n", label_.c_str());
        std::fflush(stderr);
    } else if (style_ == progress_style::bar) {
        // Redraws at the current position to show the new label; style none prints nothing.
        progress_pos(position_);
    }
}

} // namespace tessellon
