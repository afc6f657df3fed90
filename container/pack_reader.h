#pragma once
// Reader of pack containers (layout in pack_format.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/file_port.h"
#include "container/jc_decoder.h"
#include "container/pack_format.h"

namespace suite {

// A file read through a fixed buffer: text fields byte by byte, payloads
// straight into their destination.
class BufferedFile {
public:
    explicit BufferedFile(FilePort& files) : files_(files) {}
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;
    ~BufferedFile() { Close(); }

    bool OpenForReading(const std::string& path, std::size_t bufferSize = PackFileBufferSize);
    // Reads a file opened elsewhere; false when it is null.
    bool Open(std::unique_ptr<PortFile> file, std::size_t bufferSize = PackFileBufferSize);
    bool CreateForWriting(const std::string& path);
    void Close();

    // The next byte, or -1 at the end of the file (or when closed).
    int ReadByte();
    // Steps back one byte unless the read position is at the buffer's start.
    void UnreadByte();
    // Copies what the buffer holds, then reads the rest with one platform
    // read straight into `destination`. The count delivered.
    std::size_t Read(unsigned char* destination, std::size_t size);
    // A field ended by NUL, CR or LF or the end of the file; after CR or LF
    // one more CR, LF or NUL belongs to the same terminator.
    std::string ReadTextField();
    // One platform write; the count written.
    std::size_t Write(const unsigned char* data, std::size_t size);
    // Unread bytes in the buffer and in the file.
    std::uint64_t BytesLeft();

private:
    FilePort& files_;
    std::unique_ptr<PortFile> file_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t bufferSize_ = 0;
    std::size_t readPosition_ = 0;
    std::size_t bytesLeft_ = 0;
};

class PayloadStream;

// An entry's four text fields as read: the name as it stands, date,
// attributes and size as hexadecimal numbers (hex_value.h).
struct PackEntry {
    std::string name;
    std::uint32_t date = 0;
    std::uint32_t attributes = 0;
    std::uint32_t size = 0;
};

// A block as it lies in the pack: its header, then its payload.
struct RawPackBlock {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
};

// One open pack at a time. An entry goes to its file as it is read, through
// buffers of a fixed size whatever the entry's; a tool may instead read one
// entry whole into memory.
class PackReader {
public:
    explicit PackReader(FilePort& files) : files_(files), pack_(files) {}
    PackReader(const PackReader&) = delete;
    PackReader& operator=(const PackReader&) = delete;
    ~PackReader() { ClosePack(); }

    // Opens the pack and checks its magic field: error 3 when it cannot be
    // opened, 5 (and closed again) when the magic is missing.
    bool OpenPack(const std::string& name);
    // The same on a pack opened elsewhere (null: error 3).
    bool OpenPack(std::unique_ptr<PortFile> file);
    // Reads the next entry's four fields; its block follows, to be read,
    // extracted or skipped. False at the end of the pack (an empty name
    // field or the end of the file) or when no pack is open.
    bool NextEntry(PackEntry& entry);
    // Reads the next block and decodes it into the entry buffer. After
    // NextEntry this, ExtractPackEntry and SkipPackBlock also fail with
    // error 5 when the entry's size field is not the size its block gives
    // (0 for an empty block), so that what a caller counts by the field is
    // what is written; the CRC still speaks first.
    bool ReadPackBlock();
    // Reads the next block whole without decoding it, for a tool that
    // compares blocks (DecodePackBlock decodes it then). Fails as
    // ReadPackBlock does before it decodes: error 5 for a short or foreign
    // header, 1 for a payload past the end of the pack.
    bool ReadRawPackBlock(RawPackBlock& block);
    // Reads the next block into a new file as its bytes pass: stored ones
    // copied, JC ones decoded. Fails with the error ReadPackBlock would give
    // (a CRC mismatch before any other), or error 4 when the file cannot be
    // created or written; it then removes the file it made, and
    // PartialFileLeft tells whether that removal failed.
    bool ExtractPackEntry(const std::string& fileName);
    // ExtractPackEntry, the file given the last-write time date (a date
    // value, date_value.h) before it is closed; dated tells whether the file
    // could take it, else the caller sets it by name.
    bool ExtractDatedPackEntry(const std::string& fileName, std::int32_t date, bool& dated);
    // Passes over the next block, checking its CRC and its JC header, and
    // its stream where the decoder's window holds the whole entry.
    bool SkipPackBlock();
    // Passes over the next block unchecked, for listings: error 5 when its
    // header is short or not a block's, 1 when its payload runs past the end
    // of the pack.
    bool PassPackBlock();
    void ClosePack();
    PackError LastPackError() const { return error_; }
    // What the JC decoder found wrong with the last block read (None when
    // it found nothing or did not run); LastPackError says what came first.
    JcError LastJcError() const { return jcError_; }
    // After a failed extraction: the file it made could not be removed and
    // stays, cut short, for the caller to deal with.
    bool PartialFileLeft() const { return partialFileLeft_; }

    // The decode step on a whole block (header and payload) held in memory.
    bool DecodePackBlock(const unsigned char* block, std::size_t blockSize);

    // The current entry's bytes and the header of the block last read.
    const unsigned char* EntryData() const { return entry_.get(); }
    std::uint32_t EntrySize() const { return entrySize_; }
    const PackBlockHeader& LastBlockHeader() const { return lastHeader_; }

    // Entries larger than this fail ReadPackBlock with error 2, as if their
    // allocation had failed; for harnesses that must keep memory bounded.
    void SetEntrySizeLimit(std::uint32_t bytes) { entrySizeLimit_ = bytes; }

    // The streaming buffers: their sizes from the next entry on (small ones
    // for tests), the most they held at once, and how often a match was read
    // back from the file being written.
    void SetStreamBuffers(std::size_t windowBytes, std::size_t inputBytes) {
        decoder_.SetLimits(windowBytes, inputBytes);
    }
    std::size_t PeakStreamBytes() const { return decoder_.PeakHeldBytes(); }
    std::uint64_t StreamReadBacks() const { return decoder_.ReadBacks(); }

private:
    bool Fail(PackError error) {
        error_ = error;
        return false;
    }

    // Resets the entry and reads the next block's header (error 5 when it is
    // short or not a block's). The size field read before it no longer
    // applies: a block read without it is taken as it is.
    bool ReadBlockHeader(unsigned char (&header)[PackBlockHeaderSize]);
    // The size field of the entry whose block comes next; false when the
    // block was not announced by NextEntry. Given up once taken.
    bool TakeSizeField(std::uint32_t& size);
    // DecodePackBlock, and error 5 when sizeField is given and the block
    // gives another size.
    bool DecodeBlock(const unsigned char* block, std::size_t blockSize, const std::uint32_t* sizeField);
    // date and dated: as ExtractDatedPackEntry, null when not asked for.
    bool StreamBlock(const std::string* fileName, const std::int32_t* date = nullptr, bool* dated = nullptr);
    PackError PassPayload(PayloadStream& payload, const std::string* fileName, const std::uint32_t* sizeField,
                          std::unique_ptr<PortFile>& file);
    PackError CopyStored(PayloadStream& payload, PortFile& file);

    FilePort& files_;
    BufferedFile pack_;
    JcWindowDecoder decoder_;
    std::unique_ptr<unsigned char[]> entry_;
    std::uint32_t entrySize_ = 0;
    PackBlockHeader lastHeader_;
    std::uint32_t sizeField_ = 0;
    bool sizeFieldPending_ = false;
    PackError error_ = PackError::None;
    JcError jcError_ = JcError::None;
    bool partialFileLeft_ = false;
    std::uint32_t entrySizeLimit_ = UINT32_MAX;
};

}  // namespace suite
