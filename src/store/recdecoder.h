#pragma once
// Decoding a whole book of records' JSON texts at load: one parser reused for every row.
#include "rec.h"
#include <memory>
#include <optional>

namespace RecText {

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

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace RecText
