// A small least-recently-used cache with a fixed number of entries; the
// oldest entry is destroyed when a new one would exceed it.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace tf::sdl {

template <class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
public:
    explicit LruCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    // The entry for key, marked as the most recently used; null when absent.
    Value* find(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }

    // Stores value under key (replacing an entry of that key) and returns it.
    Value& put(const Key& key, Value value) {
        if (auto it = index_.find(key); it != index_.end()) {
            order_.erase(it->second);
            index_.erase(it);
        }
        while (order_.size() >= capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(key, std::move(value));
        index_[key] = order_.begin();
        return order_.front().second;
    }

    // Calls f(key, value) for every entry, most recently used first, leaving the order as it is.
    template <class F>
    void for_each(F f) {
        for (auto& [key, value] : order_) f(static_cast<const Key&>(key), value);
    }

    void clear() {
        index_.clear();
        order_.clear();
    }
    std::size_t size() const { return order_.size(); }

private:
    std::size_t capacity_;
    std::list<std::pair<Key, Value>> order_;  // most recently used first
    std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator, Hash> index_;
};

}  // namespace tf::sdl
