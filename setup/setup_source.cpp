#include "setup/setup_source.h"

namespace suite {

bool SetupSource::ReadWhole(const std::string& name, std::uint64_t maxBytes, std::string& bytes) {
    const std::unique_ptr<PortFile> file = Open(name);
    if (!file) return false;
    // A read that fails on the way leaves the item unread, not cut short.
    const std::uint64_t size = file->BytesLeft();
    return ReadWholeOpenFile(*file, maxBytes, bytes) && bytes.size() == size;
}

}  // namespace suite
