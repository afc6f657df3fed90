/*
 * Reads a pack from front to back and turns its blocks into files. BufferedFile serves single
 * bytes, text fields and larger reads from one buffer over a port file, and PackReader takes the
 * pack's opening text, further strings and blocks through it. Nothing seeks, so after OpenPack the
 * caller must ask for strings and blocks in the order in which the pack holds them. A block passes
 * its header check, its CRC and, if packed, the JC decoder before its bytes become the current
 * entry. A failed step leaves its reason in the shared error state.
 */
#include "pack_reader.h"

#include <cstring>
#include <limits>
#include <new>

#include "crc32.h"
#include "jc_decoder.h"

namespace suite {

// ---- BufferedFile -------------------------------------------------------------

bool BufferedFile::OpenForReading(const std::string& path, std::size_t bufferSize) {
    Close();
    if (bufferSize == 0) return false;
    // The buffer is allocated before the file is opened and stored only after both succeed, so a
    // failure leaves the object closed.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bufferSize]);
    if (!buffer) return false;
    file_ = files_.OpenForReading(path);
    if (!file_) return false;
    buffer_ = std::move(buffer);
    bufferSize_ = bufferSize;
    return true;
}

// No buffer is made here, so ReadByte on a file being written returns -1.
bool BufferedFile::CreateForWriting(const std::string& path) {
    Close();
    file_ = files_.CreateForWriting(path);
    return file_ != nullptr;
}

void BufferedFile::Close() {
    file_.reset();
    buffer_.reset();
    bufferSize_ = 0;
    readPosition_ = 0;
    bytesLeft_ = 0;
}

// Returns 0 to 255, or -1 at the end, so a byte of 0xFF is never mistaken for the end.
int BufferedFile::ReadByte() {
    if (bytesLeft_ == 0) {
        if (!file_ || !buffer_) return -1;
        readPosition_ = 0;
        bytesLeft_ = file_->Read(buffer_.get(), bufferSize_);
        if (bytesLeft_ > bufferSize_) bytesLeft_ = 0;   // a port that overstates is read as the end
        if (bytesLeft_ == 0) return -1;
    }
    --bytesLeft_;
    return buffer_[readPosition_++];
}

// One step back always works right after a successful ReadByte, because even a refill leaves the
// position at 1. After a Read that emptied the buffer it does nothing.
void BufferedFile::UnreadByte() {
    if (readPosition_ > 0) {
        --readPosition_;
        ++bytesLeft_;
    }
}

std::size_t BufferedFile::Read(unsigned char* destination, std::size_t size) {
    if (size == 0) return 0;
    if (bytesLeft_ >= size) {
        std::memcpy(destination, buffer_.get() + readPosition_, size);
        readPosition_ += size;
        bytesLeft_ -= size;
        return size;
    }
    // With 10 bytes buffered and 100 wanted, the 10 are copied first and the other 90 are read
    // straight into the destination. The buffer then counts as empty, so the next ReadByte
    // continues behind those 90.
    std::size_t delivered = bytesLeft_;
    if (delivered != 0) std::memcpy(destination, buffer_.get() + readPosition_, delivered);
    readPosition_ = 0;
    bytesLeft_ = 0;
    if (!file_) return delivered;
    std::size_t got = file_->Read(destination + delivered, size - delivered);
    if (got > size - delivered) got = 0;
    return delivered + got;
}

std::string BufferedFile::ReadTextField() {
    std::string field;
    for (;;) {
        int c = ReadByte();
        // The end of the file closes a field too, so an empty result may be an empty field or the
        // end. A NUL ends the field alone, without a look at the byte after it.
        if (c < 0 || c == PackFieldNul) return field;
        if (c == PackFieldCr || c == PackFieldLf) {
            // CR LF, LF CR, CR NUL and the like are one terminator.
            int next = ReadByte();
            if (next >= 0 && next != PackFieldCr && next != PackFieldLf && next != PackFieldNul) UnreadByte();
            return field;
        }
        field.push_back(static_cast<char>(c));
    }
}

std::size_t BufferedFile::Write(const unsigned char* data, std::size_t size) {
    if (!file_ || size == 0) return 0;
    return file_->Write(data, size);
}

std::uint64_t BufferedFile::BytesLeft() {
    if (!file_) return bytesLeft_;
    // What is buffered but not yet delivered counts as unread, or a payload already partly in the
    // buffer would look cut short.
    return bytesLeft_ + file_->BytesLeft();
}

// ---- PackReader ---------------------------------------------------------------

bool PackReader::OpenPack(const std::string& name) {
    ClosePack();
    error_ = PackError::None;
    if (!pack_.OpenForReading(name, PackFileBufferSize)) return Fail(PackError::CannotOpen);
    // Reading the opening text as a field also consumes its terminator, which puts the position at
    // the first item of the pack.
    if (pack_.ReadTextField() != PackMagic) {
        pack_.Close();
        return Fail(PackError::Corrupted);
    }
    return true;
}

std::string PackReader::ReadPackString() { return pack_.ReadTextField(); }

bool PackReader::ReadPackBlock() {
    error_ = PackError::None;
    entrySize_ = 0;
    lastHeader_ = PackBlockHeader{};

    unsigned char header[PackBlockHeaderSize] = {};
    if (pack_.Read(header, sizeof header) != sizeof header || !HasPackBlockMagic(header))
        return Fail(PackError::Corrupted);
    lastHeader_ = LoadPackBlockHeader(header);
    const std::uint32_t packedSize = lastHeader_.packedSize;

    // Such a block succeeds with size 0, from which ExtractPackEntry makes an empty file.
    if (!PackBlockHasPayload(packedSize)) {
        entry_.reset();
        return true;
    }
    // A pack cut short inside the payload: the bytes that are not there
    // could never match the CRC, and nothing is allocated for them.
    if (packedSize > pack_.BytesLeft()) return Fail(PackError::CrcMismatch);
    // Matters where size_t has 32 bits: the sum below would wrap to a small allocation.
    if (packedSize > std::numeric_limits<std::size_t>::max() - PackBlockHeaderSize)
        return Fail(PackError::OutOfMemory);

    const std::size_t total = PackBlockHeaderSize + std::size_t{packedSize};
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[total]);
    if (!block) return Fail(PackError::OutOfMemory);
    // The header goes back in front of the payload because DecodePackBlock expects a whole block
    // and checks it from the start.
    std::memcpy(block.get(), header, PackBlockHeaderSize);
    if (pack_.Read(block.get() + PackBlockHeaderSize, packedSize) != packedSize)
        return Fail(PackError::CrcMismatch);
    return DecodePackBlock(block.get(), total);
}

bool PackReader::DecodePackBlock(const unsigned char* block, std::size_t blockSize) {
    error_ = PackError::None;
    entry_.reset();
    entrySize_ = 0;

    if (block == nullptr || blockSize < PackBlockHeaderSize || !HasPackBlockMagic(block))
        return Fail(PackError::Corrupted);
    const PackBlockHeader h = LoadPackBlockHeader(block);
    lastHeader_ = h;
    // The subtraction cannot wrap, since a block shorter than its header was refused above. Bytes
    // behind the payload are ignored.
    if (h.packedSize > blockSize - PackBlockHeaderSize) return Fail(PackError::Corrupted);
    const unsigned char* payload = block + PackBlockHeaderSize;

    if (Crc32(payload, h.packedSize) != h.crc) return Fail(PackError::CrcMismatch);
    if (h.unpackedSize == 0) return Fail(PackError::OutOfMemory);

    // Equal sizes are the only mark of an unpacked payload: 500 and 500 is copied, 300 and 500
    // goes through the JC decoder.
    const bool stored = h.packedSize == h.unpackedSize;
    if (!stored) {
        // A JC block must promise the entry's size before that size is
        // allocated on its word.
        JcHeader jc;
        if (!ReadJcHeader(payload, h.packedSize, jc) || jc.decodedSize != h.unpackedSize)
            return Fail(PackError::Corrupted);
    }
    if (h.unpackedSize > entrySizeLimit_) return Fail(PackError::OutOfMemory);
    std::unique_ptr<unsigned char[]> entry(new (std::nothrow) unsigned char[h.unpackedSize]);
    if (!entry) return Fail(PackError::OutOfMemory);

    if (stored) {
        std::memcpy(entry.get(), payload, h.unpackedSize);
    } else if (UnpackJcBlock(payload, h.packedSize, entry.get(), h.unpackedSize) != h.unpackedSize) {
        // A stream that decodes short or fails its own checksum would
        // otherwise be installed as a damaged file.
        return Fail(PackError::Corrupted);
    }
    // Set only after every check has passed, so a failed decode leaves no entry and size 0.
    entry_ = std::move(entry);
    entrySize_ = h.unpackedSize;
    return true;
}

bool PackReader::ExtractPackEntry(const std::string& fileName) {
    // The block is decoded before the file is created, so a damaged one never touches the file at
    // this name.
    if (!ReadPackBlock()) return false;
    std::unique_ptr<PortFile> file = files_.CreateForWriting(fileName);
    if (!file) return Fail(PackError::CannotCreate);
    // A short write (a full disk) must not pass for an installed file.
    if (entrySize_ > 0 && file->Write(entry_.get(), entrySize_) != entrySize_)
        return Fail(PackError::CannotCreate);
    return true;
}

// The last error and the last header are kept, so both can still be read after closing.
void PackReader::ClosePack() {
    entry_.reset();
    entrySize_ = 0;
    pack_.Close();
}

}  // namespace suite
