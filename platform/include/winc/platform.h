// Everything the platform layer offers, for code written against the Windows API.
#pragma once

#include "winc/types.h"
#include "winc/errors.h"
#include "winc/guid.h"
#include "winc/unknown.h"
#include "winc/memory.h"
#include "winc/text.h"
#include "winc/safearray.h"
#include "winc/variant.h"
#include "winc/propvariant.h"
#include "winc/com.h"
#include "winc/kernel.h"
#include "winc/user.h"
#include "winc/loader.h"
#include "winc/version.h"
#include "winc/registry.h"
#include "winc/system.h"
