#pragma once

#include <QHash>
#include <algorithm>
#include <utility>
#include <vector>

namespace zoda {

// A map that iterates in the order its keys were first inserted (QMap sorts, QHash scatters).
// Lookups go through a hash; a removal renumbers the entries after it, which is fine for the
// small maps the browser state keeps.
template <typename K, typename V>
class InsertionOrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    bool contains(const K& key) const { return index_.contains(key); }
    qsizetype size() const { return qsizetype(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }

    V* find(const K& key) {
        const auto it = index_.constFind(key);
        return it == index_.constEnd() ? nullptr : &entries_[*it].second;
    }
    const V* find(const K& key) const {
        const auto it = index_.constFind(key);
        return it == index_.constEnd() ? nullptr : &entries_[*it].second;
    }
    V value(const K& key, const V& fallback = V()) const {
        const V* v = find(key);
        return v ? *v : fallback;
    }

    // The value of key, inserted at the end (default-constructed) when missing.
    V& operator[](const K& key) {
        if (V* v = find(key)) return *v;
        index_.insert(key, entries_.size());
        entries_.emplace_back(key, V());
        return entries_.back().second;
    }
    // Replaces the value in place, or appends the key.
    void insert(const K& key, V value) { (*this)[key] = std::move(value); }

    bool remove(const K& key) {
        return removeIf([&key](const Entry& e) { return e.first == key; }) > 0;
    }
    template <typename Predicate>
    qsizetype removeIf(Predicate predicate) {
        const auto end = std::remove_if(entries_.begin(), entries_.end(), predicate);
        const qsizetype removed = qsizetype(entries_.end() - end);
        if (removed == 0) return 0;
        entries_.erase(end, entries_.end());
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_.insert(entries_[i].first, i);
        return removed;
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }

    QList<K> keys() const {
        QList<K> list;
        list.reserve(size());
        for (const Entry& e : entries_) list.append(e.first);
        return list;
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    QHash<K, size_t> index_;
};

}  // namespace zoda
