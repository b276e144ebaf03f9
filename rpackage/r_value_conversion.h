// The whole conversion toolkit between R values and the host-access
// library's values, for files that use much of it.
#pragma once

#include "absolute_path.h"
#include "named_args.h"
#include "posixct_date.h"
#include "r_api.h"
#include "r_error.h"
#include "r_list_builder.h"
#include "r_list_reader.h"
#include "r_makers.h"
#include "r_protect.h"
#include "r_readers.h"
#include "r_text.h"
#include "r_to_variant.h"
#include "sr_argument.h"
#include "variant_to_r.h"
