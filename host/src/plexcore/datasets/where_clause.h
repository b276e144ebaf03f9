// A where clause is the user's own SQL in the store's dialect, and always
// one expression: the drivers put it into statements of their own, and
// SQLite runs every statement of a text it is given, so a clause that ends
// the expression could run anything after it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class sql_dialect {
    sqlite, // GeoPackage and SQLite stores: -- and /* */ are comments
    ogr     // OGR SQL (file geodatabases): no comments
};

// Throws std::runtime_error naming the clause and the reason when it is not
// one expression: a ';' outside quotes, a quote, quoted name or comment that
// is never closed, a comment that runs to the end (it would hide the SQL
// that follows the clause), parentheses that do not pair, or a word that
// continues the query around it (UNION, ORDER, GROUP, HAVING, LIMIT ...)
// outside parentheses. Subqueries in parentheses are expressions.
void require_one_expression(std::string_view where, sql_dialect dialect);

// The words of a where clause that may name a field: identifiers and quoted
// identifiers, not string literals.
std::vector<std::string> names_in_clause(std::string_view where);

} // namespace host
