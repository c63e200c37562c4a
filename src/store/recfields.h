#pragma once
// The fields of one record: field key -> text, always in key order (the order the JSON writer,
// printouts and comparisons see).
//
// The fields are a sorted array of (key, value) pairs in one allocation, shared between copies
// until one of them changes (copying a record costs one counter). Keys are shared texts that live
// as long as the process: a book uses a few hundred distinct keys, and each record only points at
// them. Values are ordinary QStrings. A record read from the file keeps its array, its id and all
// of its values in one block, each value a view of that block that keeps it alive: a loaded
// record costs one allocation however many fields it has.
#include <QList>
#include <QMap>
#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RecFields {
public:
    struct Entry {
        const QString* key;  // a shared key text (keyOf), never freed
        QString value;
    };

    // Walks the fields in key order, yielding the values (or, for key_iterator, the keys).
    template <bool Keys>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = const QString*;
        using reference = const QString&;
        Iter() = default;
        explicit Iter(const Entry* e) : e_(e) {}
        const QString& key() const { return *e_->key; }
        const QString& value() const { return e_->value; }
        const QString& operator*() const {
            if constexpr (Keys)
                return *e_->key;
            else
                return e_->value;
        }
        const QString* operator->() const { return &**this; }
        Iter& operator++() { ++e_; return *this; }
        Iter operator++(int) { Iter o = *this; ++e_; return o; }
        Iter& operator--() { --e_; return *this; }
        Iter operator--(int) { Iter o = *this; --e_; return o; }
        Iter operator+(difference_type n) const { return Iter(e_ + n); }
        difference_type operator-(const Iter& o) const { return e_ - o.e_; }
        bool operator==(const Iter& o) const { return e_ == o.e_; }
        bool operator!=(const Iter& o) const { return e_ != o.e_; }

    private:
        const Entry* e_ = nullptr;
    };
    using const_iterator = Iter<false>;
    using iterator = const_iterator;
    using key_iterator = Iter<true>;

    RecFields() noexcept = default;
    RecFields(std::initializer_list<std::pair<QString, QString>> list);
    // Implicit: the functions that build fields (defaults, new records) hand a QMap.
    RecFields(const QMap<QString, QString>& map);  // NOLINT(google-explicit-constructor)
    RecFields(const RecFields& o) noexcept : d_(o.d_) { ref(); }
    RecFields(RecFields&& o) noexcept : d_(o.d_) { o.d_ = nullptr; }
    RecFields& operator=(const RecFields& o) noexcept {
        RecFields t(o);
        swap(t);
        return *this;
    }
    RecFields& operator=(RecFields&& o) noexcept {
        RecFields t(std::move(o));
        swap(t);
        return *this;
    }
    ~RecFields() { deref(); }
    void swap(RecFields& o) noexcept { std::swap(d_, o.d_); }

    qsizetype size() const { return d_ ? d_->size : 0; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    bool contains(const QString& key) const { return at(key) != nullptr; }
    // The value, or def when the key is absent.
    QString value(const QString& key, const QString& def = QString()) const {
        const Entry* e = at(key);
        return e ? e->value : def;
    }
    QString operator[](const QString& key) const { return value(key); }
    // The value to write; an absent key is added with the empty text. The reference holds until
    // the next key is added or removed.
    QString& operator[](const QString& key);
    void insert(const QString& key, QString value);
    qsizetype remove(const QString& key);  // how many were removed (0 or 1)
    void clear() { RecFields().swap(*this); }

    const_iterator constFind(const QString& key) const {
        const Entry* e = at(key);
        return e ? const_iterator(e) : cend();
    }
    const_iterator find(const QString& key) const { return constFind(key); }
    const_iterator cbegin() const { return const_iterator(entries()); }
    const_iterator cend() const { return const_iterator(entries() + size()); }
    const_iterator constBegin() const { return cbegin(); }
    const_iterator constEnd() const { return cend(); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    key_iterator keyBegin() const { return key_iterator(entries()); }
    key_iterator keyEnd() const { return key_iterator(entries() + size()); }
    QList<QString> keys() const;

    QMap<QString, QString> toMap() const;
    bool operator==(const RecFields& o) const;
    bool operator!=(const RecFields& o) const { return !(*this == o); }

    // The shared text of a field key: one per distinct key in the process, made on first use
    // and never freed (any thread).
    static const QString* keyOf(const QString& key);
    static const QString* keyOf(std::string_view utf8);

    // Makes the fields of a record read from its JSON text: keys and UTF-8 values are collected,
    // then build() puts the entries, the id and every value into one allocation. Reused from row
    // to row.
    class Builder {
    public:
        void clear() {
            bytes_.clear();
            items_.clear();
        }
        // A field; utf8 is valid UTF-8 and is copied. A later field of the same key wins.
        void add(const QString* key, std::string_view utf8) {
            items_.push_back({key, quint32(bytes_.size()), quint32(utf8.size())});
            bytes_.append(utf8);
        }
        // The fields added so far into out, and the id (valid UTF-8) into id.
        void build(std::string_view idUtf8, QString& id, RecFields& out);

    private:
        struct Item {
            const QString* key;
            quint32 off, len;
        };
        std::string bytes_;
        std::vector<Item> items_;
        std::vector<const QString*> lastOrder_;  // the keys of the last build, known in order
    };

private:
    struct Block {
        QAtomicInt ref;
        qint32 size;
        qint32 cap;
        qint32 spare;
        QArrayData* page;  // the record's block of text it sits in (one reference), or null
        Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
    };
    Block* d_ = nullptr;

    const Entry* entries() const { return d_ ? d_->entries() : nullptr; }
    const Entry* at(const QString& key) const;
    // The place of key in the sorted array: found, or where it would go.
    qsizetype lowerBound(const QString& key) const;
    void ref() noexcept {
        if (d_) d_->ref.ref();
    }
    void deref() noexcept;
    static Block* allocate(qsizetype cap);
    // Makes d_ unshared with room for `more` further entries.
    void detach(qsizetype more);
};

size_t qHash(const RecFields& f, size_t seed = 0);
