/*
 * Reads pack containers: text fields that describe an entry, each set followed by a block with a
 * CRC. BufferedFile serves single bytes, text fields and bulk reads from one file position, and
 * PackReader builds on it: OpenPack checks the magic, then NextEntry alternates with one call that
 * consumes the block. That call either decodes the entry into memory or streams it through
 * PayloadStream, to a file or just to check it. NextEntry leaves the entry's size field for the
 * block call to compare with the block header, and each block call resets the errors and header of
 * the one before.
 */
#include "container/pack_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "container/crc32.h"
#include "container/hex_value.h"
#include "container/jc_decoder.h"

namespace suite {

// ---- BufferedFile -------------------------------------------------------------

bool BufferedFile::OpenForReading(const std::string& path, std::size_t bufferSize) {
    // Open closes too, but after its argument has been made; closing here releases the old file
    // before the path is opened.
    Close();
    return Open(files_.OpenForReading(path), bufferSize);
}

// Takes the file over in any case: on failure it is closed with the parameter and the object stays
// closed. Members change after the allocation has succeeded, so a reading file has its buffer.
bool BufferedFile::Open(std::unique_ptr<PortFile> file, std::size_t bufferSize) {
    Close();
    if (bufferSize == 0 || !file) return false;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bufferSize]);
    if (!buffer) return false;
    file_ = std::move(file);
    buffer_ = std::move(buffer);
    bufferSize_ = bufferSize;
    return true;
}

// No buffer is made, so writes go straight to the file and ReadByte on such a file gives -1.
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

// The unread bytes are the bytesLeft_ bytes from readPosition_ on. At the end of the file
// readPosition_ is 0, which turns a following UnreadByte into a no-op.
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

// Works right after a ReadByte that gave a byte: even when that call refilled the buffer, the
// position is then 1 and the byte is still in place.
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
    // A request beyond the buffered bytes empties the buffer and reads the rest straight into the
    // destination: with 100 buffered and 300 wanted, 100 are copied and 200 come from one file
    // read. The result may be short.
    std::size_t delivered = bytesLeft_;
    if (delivered != 0) std::memcpy(destination, buffer_.get() + readPosition_, delivered);
    readPosition_ = 0;
    bytesLeft_ = 0;
    if (!file_) return delivered;
    std::size_t got = file_->Read(destination + delivered, size - delivered);
    if (got > size - delivered) got = 0;
    return delivered + got;
}

// The end of the file ends a field as a terminator does, so an empty result can mean either.
std::string BufferedFile::ReadTextField() {
    std::string field;
    for (;;) {
        int c = ReadByte();
        if (c < 0 || c == PackFieldNul) return field;
        if (c == PackFieldCr || c == PackFieldLf) {
            // CR LF, LF CR, CR NUL and the like are one terminator.
            int next = ReadByte();
            // After "name" CR the next byte is taken if it is CR, LF or NUL. Any other byte, such
            // as the "p" of a block that follows the size field, belongs to what comes next and is
            // put back.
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

// The file has already moved past what is buffered, so its own count would be too small by
// bytesLeft_.
std::uint64_t BufferedFile::BytesLeft() {
    if (!file_) return bytesLeft_;
    return bytesLeft_ + file_->BytesLeft();
}

// ---- PackReader ---------------------------------------------------------------

bool PackReader::OpenPack(const std::string& name) {
    ClosePack();
    return OpenPack(files_.OpenForReading(name));
}

// A null file and a failed buffer allocation both end as CannotOpen. A wrong magic closes the pack
// again, so later reads find the end at once.
bool PackReader::OpenPack(std::unique_ptr<PortFile> file) {
    ClosePack();
    error_ = PackError::None;
    sizeFieldPending_ = false;
    if (!pack_.Open(std::move(file), PackFileBufferSize)) return Fail(PackError::CannotOpen);
    if (pack_.ReadTextField() != PackMagic) {
        pack_.Close();
        return Fail(PackError::Corrupted);
    }
    return true;
}

// The pack must stand at the start of an entry, so the block of the previous one has to be
// consumed first. An empty name ends the pack, and that false comes without a change to the error.
bool PackReader::NextEntry(PackEntry& entry) {
    sizeFieldPending_ = false;
    entry.name = pack_.ReadTextField();
    if (entry.name.empty()) {
        entry = PackEntry{};
        return false;
    }
    entry.date = HexValue(pack_.ReadTextField());
    entry.attributes = HexValue(pack_.ReadTextField());
    entry.size = HexValue(pack_.ReadTextField());
    sizeField_ = entry.size;
    sizeFieldPending_ = true;
    return true;
}

// Gives the size field out once. Callers take it before ReadBlockHeader, which clears the pending
// flag; the other way round the comparison would be lost.
bool PackReader::TakeSizeField(std::uint32_t& size) {
    if (!sizeFieldPending_) return false;
    sizeFieldPending_ = false;
    size = sizeField_;
    return true;
}

// Clears the results of the previous block first, so that after a failure the sizes read as 0 and
// not as those of an older entry.
bool PackReader::ReadBlockHeader(unsigned char (&header)[PackBlockHeaderSize]) {
    error_ = PackError::None;
    jcError_ = JcError::None;
    entrySize_ = 0;
    lastHeader_ = PackBlockHeader{};
    sizeFieldPending_ = false;
    if (pack_.Read(header, PackBlockHeaderSize) != PackBlockHeaderSize || !HasPackBlockMagic(header))
        return Fail(PackError::Corrupted);
    lastHeader_ = LoadPackBlockHeader(header);
    return true;
}

bool PackReader::ReadPackBlock() {
    std::uint32_t sizeField = 0;
    const bool announced = TakeSizeField(sizeField);
    RawPackBlock block;
    if (!ReadRawPackBlock(block)) return false;
    // An empty entry has no CRC to check. It succeeds with a null entry_ and size 0, unless the
    // size field announced bytes.
    if (!PackBlockHasPayload(lastHeader_.packedSize)) {
        entry_.reset();
        if (announced && sizeField != 0) return Fail(PackError::Corrupted);
        return true;
    }
    return DecodeBlock(block.bytes.get(), block.size, announced ? &sizeField : nullptr);
}

// Gives header and payload in one allocation, the layout DecodePackBlock takes, so that decoding
// can happen apart from reading. The CRC is not checked here.
bool PackReader::ReadRawPackBlock(RawPackBlock& block) {
    block = RawPackBlock{};
    unsigned char header[PackBlockHeaderSize] = {};
    if (!ReadBlockHeader(header)) return false;
    const std::uint32_t packedSize = lastHeader_.packedSize;
    // A pack cut short inside the payload: the bytes that are not there
    // could never match the CRC, and nothing is allocated for them.
    if (packedSize > pack_.BytesLeft()) return Fail(PackError::CrcMismatch);
    // Keeps the sum below from wrapping where size_t has 32 bits.
    if (packedSize > std::numeric_limits<std::size_t>::max() - PackBlockHeaderSize)
        return Fail(PackError::OutOfMemory);

    const std::size_t total = PackBlockHeaderSize + std::size_t{packedSize};
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[total]);
    if (!bytes) return Fail(PackError::OutOfMemory);
    std::memcpy(bytes.get(), header, PackBlockHeaderSize);
    if (pack_.Read(bytes.get() + PackBlockHeaderSize, packedSize) != packedSize)
        return Fail(PackError::CrcMismatch);
    block.bytes = std::move(bytes);
    block.size = total;
    return true;
}

bool PackReader::DecodePackBlock(const unsigned char* block, std::size_t blockSize) {
    return DecodeBlock(block, blockSize, nullptr);
}

// The CRC is checked before the payload is interpreted, so damaged bytes are reported as
// CrcMismatch and not as whatever they happen to decode to. The size checks all come before the
// allocation, and entry_ is set at the very end, so a failure leaves it null.
bool PackReader::DecodeBlock(const unsigned char* block, std::size_t blockSize, const std::uint32_t* sizeField) {
    error_ = PackError::None;
    jcError_ = JcError::None;
    entry_.reset();
    entrySize_ = 0;

    if (block == nullptr || blockSize < PackBlockHeaderSize || !HasPackBlockMagic(block))
        return Fail(PackError::Corrupted);
    const PackBlockHeader h = LoadPackBlockHeader(block);
    lastHeader_ = h;
    // The subtraction cannot wrap, as the block has at least 16 bytes here. Bytes after the
    // payload are ignored.
    if (h.packedSize > blockSize - PackBlockHeaderSize) return Fail(PackError::Corrupted);
    const unsigned char* payload = block + PackBlockHeaderSize;

    if (Crc32(payload, h.packedSize) != h.crc) return Fail(PackError::CrcMismatch);
    if (h.unpackedSize == 0) return Fail(PackError::OutOfMemory);

    // Equal sizes are the one mark of a stored payload: 500 and 500 is a plain copy, 300 and 500 a
    // JC block.
    const bool stored = h.packedSize == h.unpackedSize;
    if (!stored) {
        // A JC block must promise the entry's size before that size is
        // allocated on its word.
        JcHeader jc;
        jcError_ = ReadJcHeader(payload, h.packedSize, jc);
        if (jcError_ != JcError::None || jc.decodedSize != h.unpackedSize) return Fail(PackError::Corrupted);
    }
    if (sizeField != nullptr && *sizeField != h.unpackedSize) return Fail(PackError::Corrupted);
    if (h.unpackedSize > entrySizeLimit_) return Fail(PackError::OutOfMemory);
    std::unique_ptr<unsigned char[]> entry(new (std::nothrow) unsigned char[h.unpackedSize]);
    if (!entry) return Fail(PackError::OutOfMemory);

    if (stored) {
        std::memcpy(entry.get(), payload, h.unpackedSize);
    } else {
        // A stream that decodes short or fails its own checksum would
        // otherwise be installed as a damaged file.
        jcError_ = UnpackJcBlock(payload, h.packedSize, entry.get(), h.unpackedSize).error;
        if (jcError_ != JcError::None) return Fail(PackError::Corrupted);
    }
    entry_ = std::move(entry);
    entrySize_ = h.unpackedSize;
    return true;
}

// ---- Streaming -----------------------------------------------------------------

// A block's payload as it passes, with its CRC-32.
class PayloadStream : public JcStreamInput {
public:
    PayloadStream(BufferedFile& pack, std::uint32_t size) : pack_(pack), left_(size) {}

    // Capped at what is left of the payload, so that a decoder asking for a full buffer does not
    // eat into the next entry's fields. The CRC runs on from call to call, so payload bytes have
    // to pass through here, once and in order.
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        if (size > left_) size = left_;
        if (size == 0) return 0;
        const std::size_t got = pack_.Read(buffer, size);
        crc_ = Crc32(buffer, got, crc_);
        left_ -= static_cast<std::uint32_t>(got);
        if (got < size) {
            // The pack ended early: the bytes that are not there could
            // never match the CRC.
            cutShort_ = true;
            // Makes later reads give 0, which ends Drain and ReadFully.
            left_ = 0;
        }
        return got;
    }

    std::size_t ReadFully(unsigned char* buffer, std::size_t size) {
        std::size_t got = 0;
        while (got < size) {
            const std::size_t n = Read(buffer + got, size - got);
            if (n == 0) break;
            got += n;
        }
        return got;
    }

    // Reads the rest, whatever happened to the bytes before it, so that the
    // CRC speaks first and the next entry's fields follow.
    void Drain(unsigned char* buffer, std::size_t size) {
        while (Read(buffer, size) != 0) {
        }
    }

    // Means something after Drain: while payload bytes are unread the answer is false.
    bool Matches(std::uint32_t crc) const { return !cutShort_ && left_ == 0 && crc_ == crc; }

private:
    BufferedFile& pack_;
    std::uint32_t left_;
    std::uint32_t crc_ = 0;
    bool cutShort_ = false;
};

namespace {

// The entry's file under the window decoder.
class FileSink : public JcOutputSink {
public:
    explicit FileSink(PortFile& file) : file_(file) {}
    // A short write counts as a failure, so a full disk does not pass for success.
    bool Write(const unsigned char* data, std::size_t size) override { return file_.Write(data, size) == size; }
    bool ReadBack(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
        return file_.ReadAt(position, buffer, size);
    }

private:
    PortFile& file_;
};

// A sink that fails is a file that cannot be written, so it shares the code of one that cannot be
// created. JC errors without a case of their own mean bad data.
PackError ErrorOf(JcError error) {
    switch (error) {
    case JcError::None: return PackError::None;
    case JcError::OutputFailed: return PackError::CannotCreate;
    case JcError::OutOfMemory: return PackError::OutOfMemory;
    default: return PackError::Corrupted;
    }
}

}  // namespace

bool PackReader::ExtractPackEntry(const std::string& fileName) { return StreamBlock(&fileName); }

bool PackReader::ExtractDatedPackEntry(const std::string& fileName, std::int32_t date, bool& dated) {
    // Set first, so that it is false on each failing path. True from the call with dated false
    // means the file is there but its date could not be set.
    dated = false;
    return StreamBlock(&fileName, &date, &dated);
}

// Without a file name the payload is still checked by its CRC, and its size against the size
// field.
bool PackReader::SkipPackBlock() { return StreamBlock(nullptr); }

// Moves past the payload unchecked: no CRC, no decoding and no comparison with the size field.
// What can fail is the header, the buffer or a pack that ends early.
bool PackReader::PassPackBlock() {
    entry_.reset();
    unsigned char header[PackBlockHeaderSize] = {};
    if (!ReadBlockHeader(header)) return false;
    unsigned char* const buffer = decoder_.InputBuffer();
    if (buffer == nullptr) return Fail(PackError::OutOfMemory);
    for (std::uint32_t left = lastHeader_.packedSize; left != 0;) {
        const std::size_t got = pack_.Read(buffer, std::min<std::size_t>(left, decoder_.InputBufferSize()));
        // The bytes that are not there could never match the CRC.
        if (got == 0) return Fail(PackError::CrcMismatch);
        left -= static_cast<std::uint32_t>(got);
    }
    return true;
}

// Once PassPayload has been called, the payload is read to its end whatever the outcome, so the
// pack then stands at the next entry's fields. The failures before it return with the payload
// unread. A null fileName means check without writing; date and dated come together or not at all.
bool PackReader::StreamBlock(const std::string* fileName, const std::int32_t* date, bool* dated) {
    entry_.reset();
    partialFileLeft_ = false;
    std::uint32_t sizeField = 0;
    const bool announced = TakeSizeField(sizeField);
    unsigned char header[PackBlockHeaderSize] = {};
    if (!ReadBlockHeader(header)) return false;
    const PackBlockHeader& h = lastHeader_;

    if (!PackBlockHasPayload(h.packedSize)) {
        if (announced && sizeField != 0) return Fail(PackError::Corrupted);
        if (fileName == nullptr) return true;
        // An empty entry still makes its file, which closes when this scope ends.
        const std::unique_ptr<PortFile> empty = files_.CreateForWriting(*fileName);
        if (!empty) return Fail(PackError::CannotCreate);
        if (date != nullptr) *dated = empty->SetLastWriteDate(*date);
        return true;
    }
    if (h.packedSize > pack_.BytesLeft()) return Fail(PackError::CrcMismatch);
    unsigned char* const buffer = decoder_.InputBuffer();
    if (buffer == nullptr) return Fail(PackError::OutOfMemory);

    PayloadStream payload(pack_, h.packedSize);
    std::unique_ptr<PortFile> file;
    PackError failure = PassPayload(payload, fileName, announced ? &sizeField : nullptr, file);
    // The buffer is the decoder's own input buffer, so it can be overwritten here because decoding
    // is over.
    payload.Drain(buffer, decoder_.InputBufferSize());
    // Overrides any other failure: when the bytes are damaged, what the decoder made of them says
    // nothing.
    if (!payload.Matches(h.crc)) failure = PackError::CrcMismatch;
    const bool made = file != nullptr;
    // After the last write, which would set the date anew, and while the file is still open.
    if (made && failure == PackError::None && date != nullptr) *dated = file->SetLastWriteDate(*date);
    // Closed before Remove, since some platforms refuse to delete an open file.
    file.reset();
    if (failure != PackError::None) {
        // A damaged entry leaves no file of its own behind.
        if (made) partialFileLeft_ = !files_.Remove(*fileName);
        return Fail(failure);
    }
    return true;
}

// The payload's bytes into the file (or checked only, without one); the
// error the entry fails with, were its CRC right.
PackError PackReader::PassPayload(PayloadStream& payload, const std::string* fileName,
                                  const std::uint32_t* sizeField, std::unique_ptr<PortFile>& file) {
    const PackBlockHeader& h = lastHeader_;
    // A payload that promises 0 bytes gets the same code here as in DecodeBlock.
    if (h.unpackedSize == 0) return PackError::OutOfMemory;
    const bool stored = h.packedSize == h.unpackedSize;
    JcHeader jc;
    if (!stored) {
        // A JC block must promise the entry's size.
        unsigned char head[JcHeaderSize];
        // The header passes through the payload stream, so its bytes are part of the CRC. With a
        // payload shorter than a JC header, got tells ReadJcHeader how much there is.
        const std::size_t got = payload.ReadFully(head, sizeof head);
        jcError_ = ReadJcHeader(head, got, jc);
        if (jcError_ != JcError::None || jc.decodedSize != h.unpackedSize) return PackError::Corrupted;
    }
    // Before the file is made: nothing is written for an entry whose field
    // tells another size than its block.
    if (sizeField != nullptr && *sizeField != h.unpackedSize) return PackError::Corrupted;
    if (fileName == nullptr) {
        // A stored payload needs no more than the CRC, which the caller completes with Drain. A JC
        // block that does not fit the window is judged by its header and CRC alone, since there is
        // no file to read earlier output back from.
        if (stored || !decoder_.FitsWindow(jc.decodedSize)) return PackError::None;
        jcError_ = decoder_.Decode(jc, payload, nullptr);
        return ErrorOf(jcError_);
    }
    // Handed to the caller as soon as it exists, so that StreamBlock can remove it after any later
    // failure. The file must be readable as well, for FileSink::ReadBack.
    file = files_.CreateForReadBack(*fileName);
    if (!file) return PackError::CannotCreate;
    if (stored) return CopyStored(payload, *file);
    FileSink sink(*file);
    jcError_ = decoder_.Decode(jc, payload, &sink);
    return ErrorOf(jcError_);
}

// Borrows the decoder's input buffer, which is idle for a stored payload and which StreamBlock has
// found to be non-null. A payload cut short also ends with None here; Matches catches it
// afterwards.
PackError PackReader::CopyStored(PayloadStream& payload, PortFile& file) {
    unsigned char* const buffer = decoder_.InputBuffer();
    const std::size_t size = decoder_.InputBufferSize();
    for (;;) {
        const std::size_t n = payload.Read(buffer, size);
        if (n == 0) return PackError::None;
        // A short write (a full disk) must not pass for an installed file.
        if (file.Write(buffer, n) != n) return PackError::CannotCreate;
    }
}

// Frees the decoded entry and the decoder's buffers along with the file. The last error stays
// readable until the next pack is opened or block is read.
void PackReader::ClosePack() {
    entry_.reset();
    entrySize_ = 0;
    decoder_.Release();
    pack_.Close();
}

}  // namespace suite
