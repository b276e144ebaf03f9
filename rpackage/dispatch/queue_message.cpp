/*
 * Moves messages between threads and frees payloads by kind: wide_string payloads are deleted, a
 * routine result's preservation is released, and call and callable payloads stay with their
 * posters.
 */
#include "dispatch/queue_message.h"

#include <utility>

namespace tess::r {

queue_message::queue_message(queue_message&& other) noexcept
    : kind_(std::exchange(other.kind_, no_message)), payload_(std::exchange(other.payload_, nullptr))
{
}

queue_message& queue_message::operator=(queue_message&& other) noexcept
{
    if (this != &other) {
        const int32_t kind = std::exchange(other.kind_, no_message);
        // other is left kind 0 and null before reset frees this message's old payload and takes
        // the new pair.
        reset(kind, std::exchange(other.payload_, nullptr));
    }
    return *this;
}

queue_message queue_message::text_for_host(char severity_digit, std::u16string_view text)
{
    auto* owned = new wide_string;
    // The message adopts the string before reserve and append can throw, so a failure there
    // deletes it.
    queue_message message(host_text, owned);
    owned->reserve(text.size() + 1);
    owned->push_back(static_cast<char16_t>(severity_digit));
    owned->append(text);
    return message;
}

queue_message queue_message::input_request(std::u16string_view prompt)
{
    return {console_input_request, new wide_string(prompt)};
}

queue_message queue_message::command(int number) noexcept
{
    return {command_to_run, reinterpret_cast<void*>(static_cast<intptr_t>(number))};
}

queue_message queue_message::result(SEXP value)
{
    if (value)
        R_PreserveObject(value);
    return {routine_result, value};
}

void queue_message::reset(int32_t kind, void* payload) noexcept
{
    // Without this early return, resetting to the same pair would free the payload and then keep a
    // dangling pointer to it.
    if (kind == kind_ && payload == payload_)
        return;
    switch (kind_) {
    case console_input_request:
    case host_text:
        delete static_cast<wide_string*>(payload_);
        break;
    case routine_result:
        if (payload_)
            R_ReleaseObject(static_cast<SEXP>(payload_));
        break;
    default:
        break;
    }
    kind_ = kind;
    payload_ = payload;
}

void* queue_message::release() noexcept
{
    kind_ = no_message;
    return std::exchange(payload_, nullptr);
}

} // namespace tess::r
