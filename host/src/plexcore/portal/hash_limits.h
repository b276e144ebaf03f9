// What a password hash may cost to check. The cost is the hash string's own
// ("$argon2id$v=19$m=65536,t=2,p=1$..."), read from a file that anyone who can
// write it may set: a hash beyond these limits is refused rather than
// checked, so that no account can hold a sign-in for minutes or take
// gigabytes. The limits are a little above libsodium's interactive cost, the
// one the host application writes (m = 65536 KiB, t = 2, p = 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct argon2_cost {
    std::uint64_t memory_kib; // m
    std::uint64_t passes;     // t
    std::uint64_t lanes;      // p
};

inline constexpr argon2_cost most_hash_cost{131072, 4, 4};

// The cost an Argon2 hash string names (argon2id or argon2i); nothing when
// the string is not one.
std::optional<argon2_cost> cost_of_hash(std::string_view hash);

bool within_hash_limits(const argon2_cost& cost);

// "m at most 131072 KiB, t at most 4, p at most 4".
std::string hash_limits_text();

} // namespace host
