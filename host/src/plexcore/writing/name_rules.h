// The names a store accepts for fields and datasets, and the corrections the
// field checker makes.
#pragma once

#include "winc/types.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class store_kind;

enum class name_rules {
    basic,    // names not empty and unique (folders, no workspace)
    file_gdb, // basic, plus OpenFileGDB's identifier rules
    sqlite    // basic (SQLite quotes every identifier)
};

name_rules rules_of(store_kind kind);

struct name_correction {
    std::size_t field; // index into the names
    LONG error;        // a stelmar::field_error code
};

// The names corrected under `rules`, in order; the corrections made are
// appended to `corrections` (may be null). Unchanged names come back as
// they are.
std::vector<std::u16string> correct_field_names(const std::vector<std::u16string>& names, name_rules rules,
                                                std::vector<name_correction>* corrections);

// Why the store refuses `name` as the name of a new table, feature class or
// feature dataset; nullopt when it accepts it.
std::optional<std::string> dataset_name_problem(std::u16string_view name, name_rules rules);

} // namespace host
