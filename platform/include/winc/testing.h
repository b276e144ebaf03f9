// Test seams of the platform layer: failure injection and replaceable figures.
// Production code never calls these.
#pragma once

#include "winc/types.h"

extern "C" {

// ---- memory: allocation failure injection (CoTaskMem, BSTR, SAFEARRAY)

// ---- registry

// ---- system: debug-output sink, physical-memory figure, message boxes

}
