#include "recdecoder.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The parser checks the whole text (grammar, UTF-8, numbers) before a member is read, so a row
// either decodes whole or not at all. Where its judgement could differ from the record reader's
// (escaped surrogates, which it reads into text that is not UTF-8; numbers beyond a double's
// range, which it refuses even in members the record ignores; nesting deeper than records ever
// go; an instant that reads as zero, which may be an underflow the reader refuses), the reader
// decides instead. Those rows are rare, and the verdict is then the reader's, exactly.

namespace RecText {

namespace {

static_assert(kPadding >= simdjson::SIMDJSON_PADDING);

constexpr size_t kMaxDepth = 64;  // a record nests two levels; deeper rows go to the reader

// True when the text holds an escape that may name a surrogate ("\uD800" to "\uDFFF").
bool surrogateEscape(const char* p, size_t n) {
    const char* end = p + n;
    while (p < end) {
        const void* hit = std::memchr(p, '\\', size_t(end - p));
        if (!hit) return false;
        p = static_cast<const char*>(hit);
        if (end - p >= 4 && p[1] == 'u' && (p[2] == 'd' || p[2] == 'D')) {
            const char c = p[3];
            if ((c >= '8' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) return true;
        }
        p += 2;  // the escaped character cannot start another escape
    }
    return false;
}

bool ascii(std::string_view s) {
    quint64 acc = 0;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        quint64 w;
        std::memcpy(&w, s.data() + i, 8);
        acc |= w;
    }
    for (; i < s.size(); ++i) acc |= static_cast<unsigned char>(s[i]);
    return (acc & 0x8080808080808080ULL) == 0;
}

}  // namespace

struct Decoder::Impl {
    simdjson::dom::parser parser;
    std::unique_ptr<char[]> buf;
    size_t cap = 0;
    Interner pool;
    RecFields::Builder fields;
    // Field names read so far, found by the parser's own view of a name (no text made to look).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, const QString*, NameHash, std::equal_to<>> keys;
    std::vector<std::pair<std::string_view, const QString*>> lastKeys;  // views of keys' texts

    Impl() {
        // Failing here only means the parse allocates on demand (with its own depth limit).
        if (parser.allocate(1 << 16, kMaxDepth) != simdjson::SUCCESS) return;
    }

    const char* padded(const char* data, size_t size) {
        if (size + simdjson::SIMDJSON_PADDING > cap) {
            cap = std::max<size_t>(size * 2, 4096) + simdjson::SIMDJSON_PADDING;
            buf.reset(new char[cap]);
            std::memset(buf.get(), 0, cap);
        }
        std::memcpy(buf.get(), data, size);
        std::memset(buf.get() + size, 0, simdjson::SIMDJSON_PADDING);
        return buf.get();
    }

    // The shared text of a head member (kind, company, project, parent). Rows come in runs of
    // one company, project or parent, so the text last read for the member is tried first.
    struct Last {
        std::string bytes;
        QString text;
    };
    Last last[5];

    QString text(int slot, std::string_view s) {
        if (s.empty()) return QString();
        Last& l = last[slot];
        if (l.bytes != s) {
            l.bytes.assign(s);
            l.text = pool.get(s, ascii(s));
        }
        return l.text;
    }

    // The shared key of a field name. Records of one kind list the same names in the same
    // places, so the name last seen at this place is tried first.
    const QString* key(size_t place, std::string_view name) {
        if (place < lastKeys.size() && lastKeys[place].first == name) return lastKeys[place].second;
        auto it = keys.find(name);
        if (it == keys.end()) it = keys.emplace(std::string(name), RecFields::keyOf(name)).first;
        if (place >= lastKeys.size()) lastKeys.resize(place + 1, {std::string_view(), nullptr});
        lastKeys[place] = {it->first, it->second};
        return it->second;
    }

    // nullopt: refused; `undecided`: the reader must judge the row.
    // `isPadded`: the text is followed by kPadding zero bytes and is parsed where it lies.
    std::optional<Rec> read(const char* data, size_t size, bool isPadded, bool& undecided) {
        undecided = false;
        if (size > 0 && static_cast<unsigned char>(data[0]) == 0xEF) {
            undecided = true;  // a byte-order mark before the text, which the reader refuses
            return std::nullopt;
        }
        simdjson::dom::element doc;
        const char* json = isPadded ? data : padded(data, size);
        if (parser.parse(reinterpret_cast<const uint8_t*>(json), size, false).get(doc)) {
            undecided = true;
            return std::nullopt;
        }
        simdjson::dom::object obj;
        if (doc.get_object().get(obj)) return std::nullopt;
        Rec r;
        bool has[8] = {};
        std::string_view id;
        for (const simdjson::dom::key_value_pair field : obj) {
            const int slot = memberSlot(field.key);
            if (slot < 0) continue;  // members beyond the eight are ignored
            const simdjson::dom::element v = field.value;
            if (slot == 0) {
                if (v.get_string().get(id)) return std::nullopt;
            } else if (slot <= 4) {
                std::string_view s;
                if (v.get_string().get(s)) return std::nullopt;
                QString* out[] = {nullptr, &r.kind, &r.company, &r.project, &r.parent};
                *out[slot] = text(slot, s);
            } else if (slot <= 6) {
                if (!v.is_number()) return std::nullopt;
                double x = 0;
                if (v.get_double().get(x) || !std::isfinite(x)) return std::nullopt;
                if (x == 0) {
                    undecided = true;  // zero, or an underflow the reader refuses
                    return std::nullopt;
                }
                (slot == 5 ? r.created : r.updated) = x;
            } else {
                simdjson::dom::object fo;
                if (v.get_object().get(fo)) return std::nullopt;
                fields.clear();
                size_t k = 0;
                for (const simdjson::dom::key_value_pair kv : fo) {
                    std::string_view s;
                    if (kv.value.get_string().get(s)) return std::nullopt;
                    fields.add(key(k++, kv.key), s);
                }
            }
            has[slot] = true;
        }
        for (bool h : has)
            if (!h) return std::nullopt;
        fields.build(id, r.id, r.f);
        return r;
    }
};

Decoder::Decoder() : d(std::make_unique<Impl>()) {}
Decoder::~Decoder() = default;

std::optional<Rec> Decoder::decode(const char* data, size_t size) { return decodeText(data, size, false); }

std::optional<Rec> Decoder::decodePadded(const char* data, size_t size) { return decodeText(data, size, true); }

std::optional<Rec> Decoder::decodeText(const char* data, size_t size, bool isPadded) {
    if (!data) return std::nullopt;
    if (surrogateEscape(data, size)) return RecText::decode(data, size, &d->pool);
    bool undecided = false;
    auto r = d->read(data, size, isPadded, undecided);
    if (undecided) return RecText::decode(data, size, &d->pool);
    return r;
}

}  // namespace RecText
