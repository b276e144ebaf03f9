// Counts the C++ heap allocations (operator new) that work makes on the
// calling thread, wherever in the process the code runs.
#pragma once

#include <functional>

int heap_allocations_of(const std::function<void()>& work);
