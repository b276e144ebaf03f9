// What the host derives from a reference through PROJ's database (the
// equivalent system's code, the host's text, which looks names up) costs up to
// 0.1 s, and a layer's reference is made afresh on every open: such answers are
// kept for the process, keyed by the reference's full WKT 2.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace plexcore {

template <class Value>
class reference_memo {
public:
    // The value `derive` gives for `key`, derived once per key. Safe on any
    // thread; `derive` runs outside the lock.
    Value get(const std::string& key, const std::function<Value()>& derive)
    {
        {
            const std::lock_guard<std::mutex> held(lock_);
            if (const auto found = values_.find(key); found != values_.end()) return found->second;
        }
        Value value = derive();
        const std::lock_guard<std::mutex> held(lock_);
        // A process sees a handful of systems; the bound only keeps one that
        // reads endless distinct definitions from growing without end.
        if (values_.size() >= most_kept) values_.clear();
        values_.emplace(key, value);
        return value;
    }

private:
    static constexpr std::size_t most_kept = 256;
    std::mutex lock_;
    std::unordered_map<std::string, Value> values_;
};

} // namespace plexcore
