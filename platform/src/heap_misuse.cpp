#include "heap_misuse.h"

#include <cstdlib>
#include <cstring>

#include <sys/uio.h>

namespace winc::detail {

void heap_misuse(const heap_call& call, const char* problem) noexcept
{
    char call_text[] = "(): ";
    char tail[] = " in task heap\n";
    iovec parts[] = {{const_cast<char*>(call.name), std::strlen(call.name)},
                     {call_text, sizeof call_text - 1},
                     {const_cast<char*>(problem), std::strlen(problem)},
                     {tail, sizeof tail - 1}};
    // One write, so that the line stays whole beside other threads' output.
    (void)!writev(2, parts, 4);
    std::abort();
}

} // namespace winc::detail
