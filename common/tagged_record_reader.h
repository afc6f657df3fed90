#pragma once
// Reads a run of tagged records, each a word tag, a long length and that
// many bytes (both little-endian), from a span that holds nothing else. No
// length is trusted: each is checked against what is left of the span
// before it is used. The Settings' extension block and the single file's
// directory are such runs.

#include <cstddef>
#include <cstdint>

namespace suite {

constexpr std::size_t TaggedRecordHeaderBytes = 2 + 4;   // tag and length

struct TaggedRecord {
    std::uint16_t tag = 0;
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
};

class TaggedRecordReader {
public:
    TaggedRecordReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    // The next record; false at the end of the span, and when what is left
    // is no whole record (then Damaged()).
    bool Next(TaggedRecord& record);
    bool Damaged() const { return damaged_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    bool damaged_ = false;
};

}  // namespace suite
