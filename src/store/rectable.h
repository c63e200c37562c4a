#pragma once
// All records of the store by id (read-only outside the store).
#include "rec.h"
#include <QHash>
#include <QList>
#include <QString>
#include <iterator>
#include <memory>
#include <vector>

// Records at fixed addresses, numbered from 0, kept in blocks of a few hundred: a book of
// 100,000 records is a couple of hundred allocations, not one per handful of records.
class RecSlots {
public:
    Rec& operator[](size_t k) { return blocks_[k >> shift][k & mask]; }
    const Rec& operator[](size_t k) const { return blocks_[k >> shift][k & mask]; }
    size_t size() const { return size_; }
    void push_back(Rec&& r) {
        if ((size_ >> shift) == blocks_.size()) blocks_.emplace_back(new Rec[size_t(1) << shift]);
        (*this)[size_++] = std::move(r);
    }

private:
    static constexpr size_t shift = 9;  // 512 records a block, below the size malloc maps apart
    static constexpr size_t mask = (size_t(1) << shift) - 1;
    std::vector<std::unique_ptr<Rec[]>> blocks_;
    size_t size_ = 0;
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
    bool contains(const QString& id) const { return slotOf_.contains(id); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, used_.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constFind(const QString& id) const {
        const auto it = slotOf_.constFind(id);
        return it == slotOf_.cend() ? end() : const_iterator(this, *it);
    }
    QList<QString> keys() const { return slotOf_.keys(); }
    // The same records under the same ids (slots and their order carry no meaning).
    bool operator==(const RecTable& o) const {
        if (size() != o.size()) return false;
        for (const Rec& r : *this) {
            const auto it = o.slotOf_.constFind(r.id);
            if (it == o.slotOf_.cend() || !(o.slots_[*it] == r)) return false;
        }
        return true;
    }
    Rec value(const QString& id) const {
        const auto it = slotOf_.constFind(id);
        return it == slotOf_.cend() ? Rec() : slots_[*it];
    }

private:
    friend class DB;
    RecSlots slots_;
    std::vector<bool> used_;            // used_[slot]: the slot holds a record
    std::vector<quint32> free_;         // emptied slots, reused first
    QHash<QString, quint32> slotOf_;    // id -> slot
};
