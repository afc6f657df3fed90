#include "common/tagged_record_reader.h"

#include "common/byte_order.h"

namespace suite {

bool TaggedRecordReader::Next(TaggedRecord& record) {
    if (damaged_ || offset_ == size_) return false;
    const std::size_t left = size_ - offset_;
    if (left < TaggedRecordHeaderBytes) {
        damaged_ = true;
        return false;
    }
    const unsigned char* at = data_ + offset_;
    const std::uint16_t tag = LoadLe16(at);
    const std::uint32_t length = LoadLe32(at + 2);
    // Compared as the unsigned count it is: a negative long is no length.
    if (length > left - TaggedRecordHeaderBytes) {
        damaged_ = true;
        return false;
    }
    record.tag = tag;
    record.bytes = at + TaggedRecordHeaderBytes;
    record.size = length;
    offset_ += TaggedRecordHeaderBytes + length;
    return true;
}

}  // namespace suite
