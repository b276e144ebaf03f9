/*
 * Checks that a where clause is one SQL expression before it goes into a query, and lists the
 * names a clause uses. Both rest on a tokenizer that splits the text into words, quoted names,
 * literals, comments and one-character symbols, with comments recognized only in the SQLite
 * dialect. objection walks the tokens, counts parenthesis depth, and returns the first reason the
 * clause could reach past itself. require_one_expression turns that reason into an exception.
 */
#include "datasets/where_clause.h"

#include "datasets/text_out.h"

#include <array>
#include <stdexcept>

namespace host {
namespace {

// `closed` is false for a literal, quoted name or comment whose end never came.
struct sql_token {
    enum class kind { word, quoted_name, literal, comment, symbol };
    kind type;
    std::string text; // a quoted name's or literal's text without its quotes
    char opener = 0;  // the quote or comment start
    bool closed = true;
};

// Bytes of 0x80 and up count as word characters, so a UTF-8 name stays one word.
bool word_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The tokens of `sql` as SQLite reads them (with `comments`) or as OGR SQL
// does; blanks between tokens are dropped.
std::vector<sql_token> sql_tokens(std::string_view sql, bool comments)
{
    std::vector<sql_token> tokens;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A literal ('...') or a quoted name ("...", `...`, [...]); a
            // doubled quote stands for itself.
            const char close = c == '[' ? ']' : c;
            // The token starts unclosed and is marked closed only when its closing quote is found.
            sql_token token{c == '\'' ? sql_token::kind::literal : sql_token::kind::quoted_name, {}, c, false};
            std::size_t j = i + 1;
            for (; j < sql.size(); ++j) {
                if (sql[j] != close) {
                    token.text += sql[j];
                } else if (j + 1 < sql.size() && sql[j + 1] == close && close != ']') {
                    token.text += close;
                    ++j;
                } else {
                    token.closed = true;
                    break;
                }
            }
            tokens.push_back(std::move(token));
            // Past the closing quote, or past the end of the text when the quote never closed,
            // which ends the loop.
            i = j + 1;
        } else if (comments && c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // A -- comment ends only at a newline; one that runs to the end of the clause stays
            // unclosed.
            const std::size_t end = sql.find('\n', i);
            tokens.push_back({sql_token::kind::comment, {}, '-', end != std::string_view::npos});
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (comments && c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            tokens.push_back({sql_token::kind::comment, {}, '/', end != std::string_view::npos});
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (word_char(c)) {
            std::size_t j = i;
            while (j < sql.size() && word_char(sql[j])) ++j;
            tokens.push_back({sql_token::kind::word, std::string(sql.substr(i, j - i))});
            i = j;
        } else {
            // Any other character is a symbol of its own, so "<=" gives two tokens.
            tokens.push_back({sql_token::kind::symbol, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

// Words that end an expression and go on with the query it stands in.
constexpr std::array<std::string_view, 7> query_words = {"UNION", "INTERSECT", "EXCEPT", "ORDER",
                                                         "GROUP", "HAVING",    "LIMIT"};

// Why `where` is not one expression, or empty when it is.
std::string objection(std::string_view where, sql_dialect dialect)
{
    // Query words count only at depth 0, so "x IN (SELECT a FROM t ORDER BY a)" passes while "x =
    // 1 ORDER BY y" does not.
    int depth = 0;
    for (const sql_token& token : sql_tokens(where, dialect == sql_dialect::sqlite)) {
        switch (token.type) {
        case sql_token::kind::literal:
            if (!token.closed) return "a text in single quotes is never closed";
            break;
        case sql_token::kind::quoted_name:
            if (!token.closed) return std::string("a name quoted with ") + token.opener + " is never closed";
            break;
        case sql_token::kind::comment:
            if (!token.closed)
                return token.opener == '/' ? "a /* comment is never closed"
                                           : "a -- comment runs to the end of the clause and would hide the SQL "
                                             "that follows it";
            break;
        case sql_token::kind::word:
            if (depth == 0)
                for (std::string_view word : query_words)
                    if (same_name(token.text, word))
                        return "'" + token.text + "' continues the query around the clause";
            break;
        case sql_token::kind::symbol:
            if (token.text == ";") return "';' ends the expression and starts another statement";
            if (token.text == "(") ++depth;
            // A ')' is refused as soon as it has no '(' before it, so "a) OR (b" fails even though
            // its parentheses balance in number.
            if (token.text == ")" && --depth < 0) return "')' closes a parenthesis the clause did not open";
            break;
        }
    }
    if (depth > 0) return "a '(' is never closed";
    return {};
}

} // namespace

void require_one_expression(std::string_view where, sql_dialect dialect)
{
    const std::string reason = objection(where, dialect);
    if (!reason.empty())
        throw std::runtime_error("the where clause '" + std::string(where) + "' is not one SQL expression: " + reason);
}

std::vector<std::string> names_in_clause(std::string_view where)
{
    std::vector<std::string> names;
    // Comments are not recognized here, and every word counts, keywords and numbers included. For
    // POP > 100 AND "Name" = 'x' the result is POP, 100, AND, Name; the literal is left out.
    for (sql_token& token : sql_tokens(where, false))
        if (token.type == sql_token::kind::word || token.type == sql_token::kind::quoted_name)
            names.push_back(std::move(token.text));
    return names;
}

} // namespace host
