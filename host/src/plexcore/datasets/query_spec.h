// What a query filter asks for, read once when a search starts: the where
// clause and the fields whose values the rows must carry.
#pragma once

#include <string>
#include <vector>

namespace stelmar {
struct query_filter;
}

namespace host {

struct query_spec {
    std::string where;                   // UTF-8, as the caller wrote it; empty: every row
    bool all_fields = true;              // no sub-fields, or "*" among them
    std::vector<std::u16string> fields;  // the sub-field names otherwise, blanks trimmed
};

// The spec of any object answering query_filter; a null filter asks for
// every row and field. Throws std::runtime_error for a filter whose texts
// cannot be read or are not valid UTF-16.
query_spec read_query(stelmar::query_filter* filter);

// "a,b , c" -> {a, b, c}; empty items are dropped.
std::vector<std::u16string> split_sub_fields(std::u16string_view names);

} // namespace host
