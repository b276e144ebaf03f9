/*
 * Chooses naming rules from a store's kind and applies them. correct_field_names fixes names one
 * field at a time: every rule set turns an empty name into "Field", and the file_gdb rules also
 * fix characters, the first letter, the length and reserved words. It then renames duplicates with
 * a numeric suffix and reports each change as a field index and error pair, so one field can have
 * several. dataset_name_problem returns the first reason a store would refuse a dataset name, or
 * nullopt when there is none. Every comparison of names goes through same_name.
 */
#include "writing/name_rules.h"

#include "datasets/store_handle.h"
#include "datasets/text_out.h"

#include "stelmar/field_checker.h"

#include <algorithm>
#include <array>

namespace host {
namespace {

// Limits for the file_gdb rules: 64 characters for a field and 160 for a dataset, the same 160 the
// message at 743 gives.
constexpr std::size_t gdb_field_length = 64;
constexpr std::size_t gdb_dataset_length = 160;

// SQL words a file geodatabase does not take as names.
constexpr std::array<std::u16string_view, 28> reserved_words = {
    u"ADD",    u"ALTER",  u"AND",    u"BETWEEN", u"BY",   u"COLUMN", u"CREATE", u"DELETE", u"DROP", u"EXISTS",
    u"FOR",    u"FROM",   u"GROUP",  u"IN",      u"INSERT", u"INTO", u"IS",     u"LIKE",   u"NOT",  u"NULL",
    u"OR",     u"ORDER",  u"SELECT", u"SET",     u"TABLE", u"UPDATE", u"VALUES", u"WHERE"};

// ASCII only, so accented or other non-ASCII letters count as invalid characters.
bool ascii_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool identifier_char(char16_t c) { return ascii_letter(c) || (c >= u'0' && c <= u'9') || c == u'_'; }

bool is_reserved(std::u16string_view name)
{
    return std::ranges::any_of(reserved_words, [&](std::u16string_view word) { return same_name(word, name); });
}

bool taken(const std::vector<std::u16string>& names, std::u16string_view name)
{
    return std::ranges::any_of(names, [&](const std::u16string& other) { return same_name(other, name); });
}

// Each character outside [A-Za-z0-9_] (a surrogate pair counts as one)
// becomes '_'.
bool replace_invalid(std::u16string& name)
{
    std::u16string out;
    bool changed = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (identifier_char(c)) {
            out += c;
            continue;
        }
        changed = true;
        out += u'_';
        // A high surrogate followed by a low surrogate is one character, so it becomes a single
        // '_'. Example: "Käse" becomes "K_se".
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) ++i;
    }
    name = std::move(out);
    return changed;
}

void correct_one(std::u16string& name, std::size_t index, name_rules rules, std::vector<name_correction>& out)
{
    // The empty case comes first, so front() below always has a character to read.
    if (name.empty()) {
        name = u"Field";
        out.push_back({index, stelmar::field_error::empty_name});
    }
    // The sqlite and basic rules fix only empty names.
    if (rules != name_rules::file_gdb) return;
    if (replace_invalid(name)) out.push_back({index, stelmar::field_error::invalid_character});
    // The characters are replaced before this check, so "1st name" becomes "1st_name" and then
    // "F1st_name", with two corrections.
    if (!ascii_letter(name.front())) {
        name.insert(name.begin(), u'F');
        out.push_back({index, stelmar::field_error::invalid_start});
    }
    // The added 'F' can push a 64-character name to 65, which is then cut back to 64.
    if (name.size() > gdb_field_length) {
        name.resize(gdb_field_length);
        out.push_back({index, stelmar::field_error::too_long});
    }
    if (is_reserved(name)) {
        name += u'_';
        out.push_back({index, stelmar::field_error::reserved_word});
    }
}

} // namespace

// Every kind other than file_gdb and sqlite gets the basic rules.
name_rules rules_of(store_kind kind)
{
    switch (kind) {
    case store_kind::file_gdb: return name_rules::file_gdb;
    case store_kind::sqlite: return name_rules::sqlite;
    default: return name_rules::basic;
    }
}

std::vector<std::u16string> correct_field_names(const std::vector<std::u16string>& names, name_rules rules,
                                                std::vector<name_correction>* corrections)
{
    std::vector<name_correction> made;
    std::vector<std::u16string> result;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::u16string name = names[i];
        correct_one(name, i, rules, made);
        // A duplicate is only checked against names already accepted, so the first of several
        // equal names keeps its own.
        if (taken(result, name)) {
            // A suffix that no earlier name has and no later field keeps.
            for (unsigned n = 1;; ++n) {
                const std::u16string suffix = u"_" + widen_lossy(std::to_string(n));
                std::u16string base = name;
                // The base is cut so that base plus suffix stays within 64 characters.
                if (rules == name_rules::file_gdb && base.size() + suffix.size() > gdb_field_length)
                    base.resize(gdb_field_length - suffix.size());
                const std::u16string candidate = base + suffix;
                const bool later = std::any_of(names.begin() + std::ptrdiff_t(i) + 1, names.end(),
                                               [&](const std::u16string& other) { return same_name(other, candidate); });
                if (!taken(result, candidate) && !later) {
                    name = candidate;
                    break;
                }
            }
            made.push_back({i, stelmar::field_error::duplicate});
        }
        result.push_back(std::move(name));
    }
    // Corrections are appended after anything already in the caller's vector, not put in its
    // place.
    if (corrections != nullptr) corrections->insert(corrections->end(), made.begin(), made.end());
    return result;
}

std::optional<std::string> dataset_name_problem(std::u16string_view name, name_rules rules)
{
    if (name.empty()) return "a dataset needs a name";
    // Slashes are refused under every rule set.
    if (name.find(u'/') != std::u16string_view::npos || name.find(u'\\') != std::u16string_view::npos)
        return "a dataset name cannot hold '/' or '\\'";
    if (rules == name_rules::file_gdb) {
        if (!std::ranges::all_of(name, identifier_char))
            return "a file geodatabase name holds only ASCII letters, digits and '_'";
        if (!ascii_letter(name.front())) return "a file geodatabase name starts with a letter";
        if (name.size() > gdb_dataset_length) return "a file geodatabase name has at most 160 characters";
        if (is_reserved(name)) return "a file geodatabase name cannot be a reserved SQL word";
        // substr clamps, so names shorter than four characters are compared whole.
        if (same_name(name.substr(0, 4), u"GDB_")) return "names starting with GDB_ are the geodatabase's own";
    }
    if (rules == name_rules::sqlite) {
        struct own_prefix {
            std::u16string_view prefix;
            const char* text;
        };
        // Under the sqlite rules, names with the store's own prefixes are refused; the comparison
        // uses same_name like every other name check here.
        for (const own_prefix& own : {own_prefix{u"gpkg_", "gpkg_"}, own_prefix{u"sqlite_", "sqlite_"},
                                      own_prefix{u"rtree_", "rtree_"}})
            if (name.size() >= own.prefix.size() && same_name(name.substr(0, own.prefix.size()), own.prefix))
                return std::string("names starting with ") + own.text + " are the store's own";
    }
    return std::nullopt;
}

} // namespace host
