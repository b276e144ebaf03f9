#pragma once

#include "winc/unknown.h"
