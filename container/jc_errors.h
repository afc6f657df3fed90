#pragma once
// What the JC decoder finds wrong with a block: one code for each kind of
// damage it tells apart (the decoder's entry points, jc_decoder.h, say which
// each of them gives).

namespace suite {

enum class JcError : unsigned char {
    None,               // decoded: everything agrees
    NoAddress,          // a null source or destination
    HeaderCutShort,     // fewer bytes than the header
    WrongMagic,         // the block does not start with "JC"
    PastCapacity,       // the decoded size is larger than the destination
    LiteralBeforeMode,  // a plain literal before any literal-mode code
    OffsetBeforeStart,  // a match or near copy from before the first decoded byte, or from offset 0
    PastDecodedSize,    // a code would write past the decoded size
    StreamCutShort,     // the codes need bits past the stream's last whole word
    SizeMismatch,       // the end code came before the decoded size was written
    ChecksumMismatch,   // the decoded bytes do not give the stored checksum
    OutputFailed,       // the sink did not take the decoded bytes, or did not give them back
    OutOfMemory,        // the decoder's buffers could not be allocated
};

}  // namespace suite
