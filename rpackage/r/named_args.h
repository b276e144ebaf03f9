// Named arguments as R passes `...`: a pairlist read into a map from name to
// value. The readers take each argument they read out of the map, so what is
// left afterwards is what no reader asked for. A text that cannot be read
// throws text_input_error naming the argument.
#pragma once

#include "r/r_api.h"
#include "r/text_input.h"
#include "sr_spec.h"
#include "wide_string.h"

#include <cstdint>
#include <stdexcept>
#include <map>
#include <string>
#include <vector>

namespace tess::r {

// Where a named argument goes: its output and its name.
template <class T>
struct named_arg {
    T* out;
    const char* name;
};
template <class T>
named_arg(T*, const char*) -> named_arg<T>;

// Results of named_args::find.
enum find_result : int { arg_found = 0, arg_absent = 1, arg_wrong_type = 2 };

// The text of std::invalid_argument thrown by require for an absent name.
inline constexpr const char* missing_argument_text = "missing argument: ";
// The text of std::domain_error thrown by require for a value of the wrong type.
inline constexpr const char* incorrect_type_text = "incorrect type, argument: ";

// The typed readers behind require and find. SEXP accepts every value as it
// is; sr_spec accepts every value (parse_sr_argument); bool wants a logical
// vector of at least one element.
bool read_named_value(SEXP x, wide_string& out);
bool read_named_value(SEXP x, double& out);
bool read_named_value(SEXP x, int& out);
bool read_named_value(SEXP x, bool& out);
bool read_named_value(SEXP x, std::vector<int>& out);
bool read_named_value(SEXP x, std::vector<double>& out);
bool read_named_value(SEXP x, std::vector<uint8_t>& out);
bool read_named_value(SEXP x, sr_spec& out);
bool read_named_value(SEXP x, SEXP& out);

class named_args {
public:
    using map_type = std::map<std::string, SEXP>;

    // Reads the value; remove false leaves the entry in the map. Throws
    // std::invalid_argument "missing argument: <name>" when absent (or the
    // value is a null pointer), std::domain_error "incorrect type, argument:
    // <name>" when the reader refuses it.
    template <class T>
    void require(const named_arg<T>& arg, bool remove = true)
    {
        SEXP value = take(arg.name, remove);
        if (!value) throw std::invalid_argument(std::string(missing_argument_text) + arg.name);
        if (!read_argument(value, arg)) throw std::domain_error(std::string(incorrect_type_text) + arg.name);
    }

    // arg_absent, arg_found (output written) or arg_wrong_type (output left).
    template <class T>
    find_result find(const named_arg<T>& arg, bool remove = true)
    {
        SEXP value = take(arg.name, remove);
        if (!value) return arg_absent;
        return read_argument(value, arg) ? arg_found : arg_wrong_type;
    }

    // A later value of the same name replaces an earlier one.
    void set(const std::string& name, SEXP value) { entries_[name] = value; }
    bool contains(const std::string& name) const { return entries_.count(name) != 0; }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // What is left, in the order of the names.
    const map_type& entries() const { return entries_; }
    map_type& entries() { return entries_; }

private:
    // A text that cannot be read is named by its argument.
    template <class T>
    static bool read_argument(SEXP value, const named_arg<T>& arg)
    {
        return reading_within(argument_context(arg.name), [&] { return read_named_value(value, *arg.out); });
    }

    // The value of name, or null when absent; the entry is erased when remove.
    SEXP take(const char* name, bool remove);

    map_type entries_;
};

// Every cell of the pairlist (or element of a list): its tag's print name, or for an untagged cell
// its position counted from 0 in decimal, maps to its value. R NULL gives an
// empty map.
named_args named_args_from_pairlist(SEXP pairlist);

} // namespace tess::r
