#include "recfields.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(QTypeInfo<QString>::isRelocatable, "entries are moved as bytes");
static_assert(sizeof(RecFields::Entry) == 32);
static_assert(alignof(RecFields::Entry) <= 8);

namespace {

void releasePage(QArrayData* page) {
    if (page && !page->deref()) QTypedArrayData<char16_t>::deallocate(static_cast<QTypedArrayData<char16_t>*>(page));
}

// Every key ever used, at fixed addresses for the life of the process.
struct KeyPool {
    std::mutex lock;  // a standard lock: the thread sanitizer sees it, where Qt's are invisible
    QHash<QString, const QString*> byText;
    std::deque<QString> texts;
};

KeyPool& keyPool() {
    static KeyPool* pool = new KeyPool;  // never freed: records may outlive any static
    return *pool;
}

// UTF-16 of valid UTF-8 into out (room for utf8.size() units); gives the units written.
// Every character is kept: a leading U+FEFF is text, not a byte-order mark.
qsizetype widen(std::string_view utf8, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* e = p + utf8.size();
    char16_t* o = out;
    for (;;) {
#if defined(__SSE2__)
        // Sixteen ASCII bytes at a time.
        const __m128i zero = _mm_setzero_si128();
        while (e - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(v) != 0) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
            p += 16;
            o += 16;
        }
#endif
        while (p < e && *p < 0x80) *o++ = char16_t(*p++);
        if (p == e) break;
        char32_t c;
        if (*p < 0xE0) {
            c = char32_t(*p & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if (*p < 0xF0) {
            c = char32_t(*p & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        } else {
            c = char32_t(*p & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
                (p[3] & 0x3F);
            p += 4;
        }
        if (c >= 0x10000) {
            *o++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            *o++ = char16_t(c);
        }
    }
    return o - out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Keys

const QString* RecFields::keyOf(const QString& key) {
    KeyPool& pool = keyPool();
    const std::lock_guard<std::mutex> locker(pool.lock);
    const auto it = pool.byText.constFind(key);
    if (it != pool.byText.cend()) return *it;
    // A copy of its own, so the shared key never holds on to a caller's larger block of text.
    const QString* text = &pool.texts.emplace_back(QString(key.constData(), key.size()));
    pool.byText.insert(*text, text);
    return text;
}

const QString* RecFields::keyOf(std::string_view utf8) {
    QString text(qsizetype(utf8.size()), Qt::Uninitialized);
    text.resize(widen(utf8, reinterpret_cast<char16_t*>(text.data())));
    return keyOf(text);
}

// ---------------------------------------------------------------------------------------------
// The block of entries

RecFields::Block* RecFields::allocate(qsizetype cap) {
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + size_t(cap) * sizeof(Entry)));
    if (!b) throw std::bad_alloc();
    new (&b->ref) QAtomicInt(1);
    b->size = 0;
    b->cap = qint32(cap);
    b->spare = 0;
    b->page = nullptr;
    return b;
}

void RecFields::deref() noexcept {
    if (!d_ || d_->ref.deref()) return;
    Entry* e = d_->entries();
    for (qint32 k = 0; k < d_->size; ++k) e[k].~Entry();
    if (d_->page)
        releasePage(d_->page);
    else
        std::free(d_);
    d_ = nullptr;
}

void RecFields::detach(qsizetype more) {
    const qsizetype need = size() + more;
    if (d_ && d_->ref.loadRelaxed() == 1) {
        if (need <= d_->cap) return;
        if (d_->page) {
            // Out of the shared page into an allocation of its own that can grow.
            Block* b = allocate(std::max<qsizetype>(need, qsizetype(d_->size) * 2));
            std::memcpy(static_cast<void*>(b->entries()), static_cast<const void*>(d_->entries()),
                        size_t(d_->size) * sizeof(Entry));
            b->size = d_->size;
            releasePage(d_->page);
            d_ = b;
            return;
        }
        const qsizetype cap = std::max(need, qsizetype(d_->cap) * 2);
        auto* b = static_cast<Block*>(std::realloc(static_cast<void*>(d_), sizeof(Block) + size_t(cap) * sizeof(Entry)));
        if (!b) throw std::bad_alloc();
        b->cap = qint32(cap);
        d_ = b;
        return;
    }
    Block* b = allocate(std::max<qsizetype>(need, 4));
    if (d_) {
        const Entry* from = d_->entries();
        Entry* to = b->entries();
        for (qint32 k = 0; k < d_->size; ++k) new (to + k) Entry(from[k]);
        b->size = d_->size;
    }
    deref();
    d_ = b;
}

qsizetype RecFields::lowerBound(const QString& key) const {
    const Entry* e = entries();
    qsizetype lo = 0, hi = size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (*e[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

const RecFields::Entry* RecFields::at(const QString& key) const {
    const qsizetype k = lowerBound(key);
    if (k == size()) return nullptr;
    const Entry* e = entries() + k;
    return (e->key->size() == key.size() && *e->key == key) ? e : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

RecFields::RecFields(std::initializer_list<std::pair<QString, QString>> list) {
    for (const auto& [k, v] : list) insert(k, v);
}

RecFields::RecFields(const QMap<QString, QString>& map) {
    if (map.isEmpty()) return;
    d_ = allocate(map.size());
    Entry* e = d_->entries();
    for (auto it = map.cbegin(); it != map.cend(); ++it, ++d_->size)
        new (e + d_->size) Entry{keyOf(it.key()), it.value()};  // the map's order is key order
}

QString& RecFields::operator[](const QString& key) {
    qsizetype k = lowerBound(key);
    const bool found = k < size() && *entries()[k].key == key;
    detach(found ? 0 : 1);
    Entry* e = d_->entries();
    if (!found) {
        std::memmove(static_cast<void*>(e + k + 1), static_cast<const void*>(e + k),
                     size_t(d_->size - k) * sizeof(Entry));
        new (e + k) Entry{keyOf(key), QString()};
        ++d_->size;
    }
    return e[k].value;
}

void RecFields::insert(const QString& key, QString value) { (*this)[key] = std::move(value); }

qsizetype RecFields::remove(const QString& key) {
    const qsizetype k = lowerBound(key);
    if (k == size() || *entries()[k].key != key) return 0;
    detach(0);
    Entry* e = d_->entries();
    e[k].~Entry();
    std::memmove(static_cast<void*>(e + k), static_cast<const void*>(e + k + 1),
                 size_t(d_->size - k - 1) * sizeof(Entry));
    --d_->size;
    return 1;
}

QList<QString> RecFields::keys() const {
    QList<QString> out;
    out.reserve(size());
    for (auto it = keyBegin(); it != keyEnd(); ++it) out.append(*it);
    return out;
}

QMap<QString, QString> RecFields::toMap() const {
    QMap<QString, QString> out;
    for (auto it = cbegin(); it != cend(); ++it) out.insert(out.cend(), it.key(), it.value());
    return out;
}

bool RecFields::operator==(const RecFields& o) const {
    if (d_ == o.d_) return true;
    if (size() != o.size()) return false;
    const Entry* a = entries();
    const Entry* b = o.entries();
    for (qsizetype k = 0; k < size(); ++k)
        if (a[k].key != b[k].key || a[k].value != b[k].value) return false;  // one text per key
    return true;
}

size_t qHash(const RecFields& f, size_t seed) {
    QtPrivate::QHashCombine hash;
    for (auto it = f.cbegin(); it != f.cend(); ++it) {
        seed = hash(seed, it.key());
        seed = hash(seed, it.value());
    }
    return seed;
}

// ---------------------------------------------------------------------------------------------
// Building at load

void RecFields::Builder::build(std::string_view idUtf8, QString& id, RecFields& out) {
    // Stored fields come in key order; anything else is put in order, the last of a key winning.
    // Records of one kind repeat the same keys: the order of the last build is checked once.
    auto before = [](const Item& a, const Item& b) { return *a.key < *b.key; };
    const bool asLast = items_.size() == lastOrder_.size() &&
                        std::equal(items_.begin(), items_.end(), lastOrder_.begin(),
                                   [](const Item& i, const QString* k) { return i.key == k; });
    auto sameKey = [](const Item& a, const Item& b) { return a.key == b.key; };
    if (!asLast) {
        if (std::is_sorted(items_.begin(), items_.end(), before) &&
            std::adjacent_find(items_.begin(), items_.end(), sameKey) == items_.end()) {
            lastOrder_.clear();
            for (const Item& i : items_) lastOrder_.push_back(i.key);
        } else {
            std::stable_sort(items_.begin(), items_.end(), before);
            std::vector<Item> unique;
            for (size_t k = 0; k < items_.size(); ++k)
                if (k + 1 == items_.size() || !sameKey(items_[k + 1], items_[k])) unique.push_back(items_[k]);
            items_.swap(unique);
        }
    }

    // One allocation (a block of text that Qt's strings can share) for the entries, then the id
    // and every value as UTF-16, each text followed by a 0 (so each reads as a terminated
    // string). The entries and every text made here hold one reference to it each, so it is
    // freed with the last of them.
    const qsizetype blockUnits =
        items_.empty() ? 0 : qsizetype(sizeof(Block) + items_.size() * sizeof(Entry)) / 2;
    qsizetype units = blockUnits + qsizetype(idUtf8.size()) + 1;
    for (const Item& i : items_) units += i.len + 1;
    auto [page, data] = QTypedArrayData<char16_t>::allocate(units);
    if (!page) throw std::bad_alloc();
    Q_ASSERT(reinterpret_cast<quintptr>(data) % alignof(Entry) == 0);
    char16_t* p = data;
    int refs = 0;
    auto slice = [&](std::string_view utf8) -> QString {
        if (utf8.empty()) return QString();
        const qsizetype n = widen(utf8, p);
        p[n] = 0;
        QString s(QStringPrivate(page, p, n));
        p += n + 1;
        ++refs;
        return s;
    };

    RecFields f;
    if (!items_.empty()) {
        auto* b = reinterpret_cast<Block*>(p);
        p += blockUnits;
        new (&b->ref) QAtomicInt(1);
        b->size = 0;
        b->cap = qint32(items_.size());
        b->spare = 0;
        b->page = page;
        ++refs;
        Entry* e = b->entries();
        for (const Item& i : items_)
            new (e + b->size++) Entry{i.key, slice(std::string_view(bytes_).substr(i.off, i.len))};
        f.d_ = b;
    }
    QString madeId = slice(idUtf8);
    if (refs == 0)
        QTypedArrayData<char16_t>::deallocate(page);
    else
        page->ref_.storeRelaxed(refs);  // before anything made here can let go of it
    id = std::move(madeId);
    out = std::move(f);
}
