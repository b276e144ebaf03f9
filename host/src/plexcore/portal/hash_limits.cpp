/*
 * Reads the cost fields of an Argon2 hash string and compares them with most_hash_cost.
 * cost_of_hash consumes the string from the front with take and take_figure, which advance the
 * view only on success. It gives nothing as soon as a piece is missing or out of order.
 */
#include "portal/hash_limits.h"

#include <charconv>

namespace host {
namespace {

// "name=<decimal>" at the front of text, which then starts after it.
std::optional<std::uint64_t> take_figure(std::string_view& text, std::string_view name)
{
    // The size test comes before the index, so text[name.size()] stays in range: a bare "m" fails
    // without reading past the end.
    if (!text.starts_with(name) || text.size() == name.size() || text[name.size()] != '=') return std::nullopt;
    const char* first = text.data() + name.size() + 1;
    const char* last = text.data() + text.size();
    std::uint64_t value = 0;
    // from_chars stops at the first non-digit and fails on uint64_t overflow. With "m=65536,t=2"
    // it yields 65536 and leaves ",t=2".
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) return std::nullopt;
    text.remove_prefix(std::size_t(end - text.data()));
    return value;
}

bool take(std::string_view& text, std::string_view expected)
{
    if (!text.starts_with(expected)) return false;
    text.remove_prefix(expected.size());
    return true;
}

} // namespace

std::optional<argon2_cost> cost_of_hash(std::string_view hash)
{
    if (!take(hash, "$argon2id$") && !take(hash, "$argon2i$")) return std::nullopt;
    // The version is left out by writers of the first one.
    if (hash.starts_with("v=") && !(take_figure(hash, "v") && take(hash, "$"))) return std::nullopt;
    // The fields must come as m, t, p in that order: "$argon2id$v=19$m=65536,t=2,p=1$salt$hash"
    // gives {65536, 2, 1}.
    const auto memory = take_figure(hash, "m");
    if (!memory || !take(hash, ",")) return std::nullopt;
    const auto passes = take_figure(hash, "t");
    if (!passes || !take(hash, ",")) return std::nullopt;
    const auto lanes = take_figure(hash, "p");
    if (!lanes || !take(hash, "$")) return std::nullopt;
    return argon2_cost{*memory, *passes, *lanes};
}

bool within_hash_limits(const argon2_cost& cost)
{
    // Each field is compared on its own, and all three must be within the limits.
    return cost.memory_kib <= most_hash_cost.memory_kib && cost.passes <= most_hash_cost.passes &&
           cost.lanes <= most_hash_cost.lanes;
}

std::string hash_limits_text()
{
    return "m at most " + std::to_string(most_hash_cost.memory_kib) + " KiB, t at most " +
           std::to_string(most_hash_cost.passes) + ", p at most " + std::to_string(most_hash_cost.lanes);
}

} // namespace host
