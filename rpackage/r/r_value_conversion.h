// The whole conversion toolkit between R values and the host-access
// library's values, for files that use much of it.
#pragma once

#include "r/absolute_path.h"
#include "r/named_args.h"
#include "r/posixct_date.h"
#include "r/r_api.h"
#include "r/r_error.h"
#include "r/r_list_builder.h"
#include "r/r_list_reader.h"
#include "r/r_makers.h"
#include "r/r_protect.h"
#include "r/r_readers.h"
#include "r/r_text.h"
#include "r/r_to_variant.h"
#include "r/sr_argument.h"
#include "r/variant_to_r.h"
