#pragma once
// Decoding a whole book of records' JSON texts at load: one parser reused for every row.
#include "rec.h"
#include <cstddef>
#include <memory>
#include <optional>

namespace RecText {

// Zero bytes after a text that decodePadded() reads where it lies (the parser reads ahead in
// blocks, never beyond these).
constexpr size_t kPadding = 64;

// The strict decoding of decode(), made fast for many rows in a row: the parse runs on SIMD
// instructions over a reused, padded buffer; kinds, field keys and the ids of companies, projects
// and parents are shared among the records it makes, and each record's own texts (its id and
// values) sit in one block (RecFields).
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The record of one JSON text (UTF-8), or none when it does not decode: exactly the records,
    // and the refusals, of decode().
    std::optional<Rec> decode(const char* data, size_t size);
    // The same for a text followed by kPadding zero bytes, parsed without a copy.
    std::optional<Rec> decodePadded(const char* data, size_t size);

private:
    std::optional<Rec> decodeText(const char* data, size_t size, bool isPadded);
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace RecText
