// One message between the R thread and the host thread: a kind and one
// pointer-sized word whose meaning and ownership follow the kind. Messages are
// moved, never copied, so a payload has exactly one owner at any time.
#pragma once

#include "r/r_api.h"
#include "wide_string.h"

#include <cstdint>
#include <string_view>

namespace tess::r {

struct packed_call;
struct host_task;

enum message_kind : int32_t {
    no_message = 0,
    // 1 is not used.
    // R asks for console input; owns a new wide_string with the prompt, null
    // when the R thread failed to start.
    console_input_request = 2,
    // Run command N; the payload word is N itself (0: an empty line).
    command_to_run = 3,
    // Text for the host; owns a new wide_string: one severity digit
    // ('0' output, '1' error, '2' warning), then the text.
    host_text = 4,
    // A routine call for the host thread; the packed_call lives on the stack
    // of its poster, who waits for the reply.
    routine_call = 5,
    // The result of a routine call; owns one preservation of the SEXP.
    routine_result = 6,
    // A callable for the host thread; the host_task lives on the stack of its
    // poster, who waits on the task's event.
    host_callable = 7,
};

class queue_message {
public:
    queue_message() = default;
    // Adopts payload as the kind says (see message_kind).
    queue_message(int32_t kind, void* payload) noexcept : kind_(kind), payload_(payload) {}
    queue_message(const queue_message&) = delete;
    queue_message& operator=(const queue_message&) = delete;
    queue_message(queue_message&& other) noexcept;
    queue_message& operator=(queue_message&& other) noexcept;
    ~queue_message() { reset(no_message, nullptr); }

    // Messages of the payloads they carry; the new message owns what it holds.
    static queue_message text_for_host(char severity_digit, std::u16string_view text);
    static queue_message input_request(std::u16string_view prompt);
    static queue_message command(int number) noexcept;
    static queue_message call(packed_call* call) noexcept { return {routine_call, call}; }
    // Preserves a non-null result for as long as the message holds it.
    static queue_message result(SEXP value);
    static queue_message callable(host_task* task) noexcept { return {host_callable, task}; }

    int32_t kind() const noexcept { return kind_; }
    void* payload() const noexcept { return payload_; }
    // True when the payload is null, whatever the kind.
    bool empty() const noexcept { return payload_ == nullptr; }

    // The same kind and payload again change nothing; otherwise what the
    // message owned is let go before the new pair is stored.
    void reset(int32_t kind, void* payload) noexcept;
    // Hands the payload to the caller without letting it go; the message is
    // kind 0 and empty afterwards.
    void* release() noexcept;

    // Typed views of the payload; valid only for the matching kind.
    const wide_string* text() const noexcept { return static_cast<const wide_string*>(payload_); }
    int command_number() const noexcept { return static_cast<int>(reinterpret_cast<intptr_t>(payload_)); }
    packed_call* packed() const noexcept { return static_cast<packed_call*>(payload_); }
    host_task* task() const noexcept { return static_cast<host_task*>(payload_); }

private:
    int32_t kind_ = no_message;
    void* payload_ = nullptr;
};

// A command number travels as the payload word itself, in 32 bits as in 64.
static_assert(sizeof(void*) >= sizeof(int));
static_assert(sizeof(queue_message) == 2 * sizeof(void*));

} // namespace tess::r
