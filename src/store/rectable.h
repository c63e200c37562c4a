#pragma once
// All records of the store by id (read-only outside the store).
#include "rec.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Records at fixed addresses, numbered from 0, kept in blocks of a few hundred: a book of
// 100,000 records is a couple of hundred allocations, not one per handful of records. A block's
// records are made as they arrive (a block is not filled with empty records first), so loading
// writes each record's memory once.
class RecSlots {
public:
    RecSlots() = default;
    RecSlots(RecSlots&& o) noexcept : blocks_(std::move(o.blocks_)), size_(std::exchange(o.size_, 0)) {}
    RecSlots& operator=(RecSlots&& o) noexcept {
        if (this != &o) {
            clear();
            blocks_ = std::move(o.blocks_);
            size_ = std::exchange(o.size_, 0);
        }
        return *this;
    }
    ~RecSlots() { clear(); }

    Rec& operator[](size_t k) { return blocks_[k >> shift].get()[k & mask]; }
    const Rec& operator[](size_t k) const { return blocks_[k >> shift].get()[k & mask]; }
    size_t size() const { return size_; }
    void push_back(Rec&& r) {
        if ((size_ >> shift) == blocks_.size())
            blocks_.emplace_back(static_cast<Rec*>(::operator new(sizeof(Rec) << shift)));
        new (&(*this)[size_]) Rec(std::move(r));
        ++size_;
    }

private:
    static constexpr size_t shift = 9;  // 512 records a block, below the size malloc maps apart
    static constexpr size_t mask = (size_t(1) << shift) - 1;
    struct Free {
        void operator()(Rec* p) const { ::operator delete(p); }
    };
    std::vector<std::unique_ptr<Rec, Free>> blocks_;  // records 0 .. size_ - 1 are made
    size_t size_ = 0;

    void clear() {
        for (size_t k = 0; k < size_; ++k) (*this)[k].~Rec();
        size_ = 0;
        blocks_.clear();
    }
};

// Id -> slot for RecTable: open addressing over (hash, slot) pairs with linear probing. The ids
// are read from the records themselves, so no id is copied here, and a probe compares a stored
// hash before it reads a record's id.
class RecIds {
public:
    static constexpr quint32 none = ~quint32(0);

    qsizetype size() const { return qsizetype(count_); }
    bool isEmpty() const { return count_ == 0; }
    // Room for n ids without growing.
    void reserve(qsizetype n) {
        if (n > 0 && size_t(n) * 2 > t_.size()) grow(size_t(n) * 2);
    }
    // The slot of id, or `none`.
    quint32 find(const RecSlots& recs, QStringView id) const {
        return t_.empty() ? none : t_[locate(recs, id, hashOf(id))].slot;
    }
    // The slot of id; when the id is new, an entry for it holding `none`, which the caller sets
    // to the slot of the record with that id before the table is used again.
    quint32& insert(const RecSlots& recs, QStringView id, bool* found) {
        return insert(recs, id, hashOf(id), found);
    }
    // The same, with the id's hashOf() known.
    quint32& insert(const RecSlots& recs, QStringView id, quint32 h, bool* found) {
        if ((count_ + 1) * 2 > t_.size()) grow(std::max<size_t>(16, t_.size() * 2));
        Entry& e = t_[locate(recs, id, h)];
        *found = e.slot != none;
        if (!*found) {
            ++count_;
            e.hash = h;
        }
        return e.slot;
    }
    // Takes id out; gives the slot it had, or `none` when absent.
    quint32 erase(const RecSlots& recs, QStringView id) {
        if (t_.empty()) return none;
        const size_t k = locate(recs, id, hashOf(id));
        const quint32 slot = t_[k].slot;
        if (slot == none) return none;
        // Entries after the gap move back into it unless that would put one before its home.
        size_t gap = k;
        for (size_t j = (k + 1) & mask(); t_[j].slot != none; j = (j + 1) & mask()) {
            const size_t home = t_[j].hash & mask();
            if (((j - home) & mask()) >= ((j - gap) & mask())) {
                t_[gap] = t_[j];
                gap = j;
            }
        }
        t_[gap] = Entry();
        --count_;
        return slot;
    }

    static quint32 hashOf(QStringView id) {
        const size_t h = qHash(id, QHashSeed::globalSeed());
        return quint32(h ^ (quint64(h) >> 32));
    }
    // Asks for the memory where an id of this hash is looked for first, ahead of its insert().
    void prefetch(quint32 h) const {
        if (!t_.empty()) __builtin_prefetch(&t_[h & mask()], 1);
    }

private:
    struct Entry {
        quint32 hash = 0;
        quint32 slot = none;  // none: a free entry
    };
    std::vector<Entry> t_;  // a power of two long, at most half full
    size_t count_ = 0;

    size_t mask() const { return t_.size() - 1; }
    // Where id of hash h sits, or the free entry where it would go (the table is not empty).
    size_t locate(const RecSlots& recs, QStringView id, quint32 h) const {
        size_t k = h & mask();
        while (t_[k].slot != none && !(t_[k].hash == h && recs[t_[k].slot].id == id)) k = (k + 1) & mask();
        return k;
    }
    void grow(size_t atLeast) {
        size_t cap = 16;
        while (cap < atLeast) cap *= 2;
        std::vector<Entry> old(cap);
        old.swap(t_);
        for (const Entry& e : old) {
            if (e.slot == none) continue;
            size_t k = e.hash & mask();
            while (t_[k].slot != none) k = (k + 1) & mask();
            t_[k] = e;
        }
    }
};

// Every record by id. The records sit in numbered slots at fixed addresses (a removed record's
// slot is reused); the store's indexes hold slot numbers, not copies of ids. Read-only here:
// the store alone changes it.
class RecTable {
public:
    // Walks the occupied slots (in no particular order).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Rec;
        using difference_type = std::ptrdiff_t;
        using pointer = const Rec*;
        using reference = const Rec&;
        const_iterator() = default;
        const Rec& operator*() const { return t_->slots_[k_]; }
        const Rec* operator->() const { return &t_->slots_[k_]; }
        const QString& key() const { return t_->slots_[k_].id; }
        const Rec& value() const { return **this; }
        const_iterator& operator++() {
            ++k_;
            skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const { return k_ == o.k_; }

    private:
        friend class RecTable;
        const_iterator(const RecTable* t, size_t k) : t_(t), k_(k) { skip(); }
        void skip() {
            while (k_ < t_->used_.size() && !t_->used_[k_]) ++k_;
        }
        const RecTable* t_ = nullptr;
        size_t k_ = 0;
    };

    qsizetype size() const { return slotOf_.size(); }
    bool isEmpty() const { return slotOf_.isEmpty(); }
    bool contains(const QString& id) const { return slotOf_.find(slots_, id) != RecIds::none; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, used_.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constFind(const QString& id) const {
        const quint32 slot = slotOf_.find(slots_, id);
        return slot == RecIds::none ? end() : const_iterator(this, slot);
    }
    QList<QString> keys() const {
        QList<QString> out;
        out.reserve(size());
        for (const Rec& r : *this) out.append(r.id);
        return out;
    }
    // The same records under the same ids (slots and their order carry no meaning).
    bool operator==(const RecTable& o) const {
        if (size() != o.size()) return false;
        for (const Rec& r : *this) {
            const quint32 slot = o.slotOf_.find(o.slots_, r.id);
            if (slot == RecIds::none || !(o.slots_[slot] == r)) return false;
        }
        return true;
    }
    Rec value(const QString& id) const {
        const quint32 slot = slotOf_.find(slots_, id);
        return slot == RecIds::none ? Rec() : slots_[slot];
    }

private:
    friend class DB;
    RecSlots slots_;
    std::vector<bool> used_;            // used_[slot]: the slot holds a record
    std::vector<quint32> free_;         // emptied slots, reused first
    RecIds slotOf_;                     // id -> slot
};
