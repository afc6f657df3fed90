#include "common/win32/win32_file_port.h"

#include <new>

#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_system.h"

namespace suite {
namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t MaxTransfer = 0x7FFFF000;

class Win32File : public PortFile {
public:
    explicit Win32File(UniqueFile file) : file_(std::move(file)) {}

    // Makes a single ReadFile call, so it may return fewer bytes than asked for. The result 0
    // stands for the end of the file and for a failed read alike.
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(size < MaxTransfer ? size : MaxTransfer);
        if (!ReadFile(file_.get(), buffer, want, &got, nullptr)) return 0;
        return got;
    }

    std::size_t Write(const unsigned char* data, std::size_t size) override {
        // A failed WriteFile counts as 0 bytes moved and ends the loop, so a result below `size`
        // is how the caller learns of a failure.
        return Transfer(size, [&](std::size_t done, DWORD want) {
            DWORD put = 0;
            return WriteFile(file_.get(), data + done, want, &put, nullptr) ? put : 0;
        });
    }

    bool Flush() override { return FlushFileBuffers(file_.get()) != 0; }

    // SetFilePointer with its high word, which every Windows version has;
    // afterwards back to the end, where the next write goes.
    bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
        LONG high = static_cast<LONG>(position >> 32);
        if (!Seek(static_cast<LONG>(static_cast<DWORD>(position)), high, FILE_BEGIN)) return false;
        const std::size_t got = Transfer(size, [&](std::size_t done, DWORD want) {
            DWORD n = 0;
            return ReadFile(file_.get(), buffer + done, want, &n, nullptr) ? n : 0;
        });
        LONG endHigh = 0;
        return Seek(0, endHigh, FILE_END) && got == size;
    }
    bool Rewind() override { return SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }
    std::string FinalPath() override { return FinalPathOfHandle(file_.get()); }
    bool SetLastWriteDate(std::int32_t date) override {
        FILETIME written;
        return FileTimeOfDateValue(date, written) && SetFileTime(file_.get(), nullptr, nullptr, &written) != 0;
    }

    // GetFileSize and SetFilePointer with their high words, which every
    // Windows version has.
    std::uint64_t BytesLeft() override {
        DWORD sizeHigh = 0;
        DWORD sizeLow = GetFileSize(file_.get(), &sizeHigh);
        // 0xFFFFFFFF is also the valid low half of some sizes, such as 4 GB less one byte, so only
        // the last error tells that apart from a failure.
        if (sizeLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
        LONG posHigh = 0;
        // Moving by 0 from the current position reads the position without changing it.
        DWORD posLow = SetFilePointer(file_.get(), 0, &posHigh, FILE_CURRENT);
        if (posLow == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return 0;
        std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
        std::uint64_t pos = (static_cast<std::uint64_t>(static_cast<DWORD>(posHigh)) << 32) | posLow;
        // The position may lie past the end of the file; the test keeps the unsigned subtraction
        // from wrapping to a huge count.
        return size > pos ? size - pos : 0;
    }

private:
    // `size` bytes in calls of at most MaxTransfer, each moving what `step`
    // returns, until one moves nothing; the count moved.
    template <typename Step>
    static std::size_t Transfer(std::size_t size, Step step) {
        std::size_t done = 0;
        while (done < size) {
            std::size_t rest = size - done;
            // For 5,000,000,000 bytes the calls ask for 2,147,479,552 twice and then for the
            // remaining 705,040,896, provided each call moves all it was asked to.
            DWORD moved = step(done, static_cast<DWORD>(rest < MaxTransfer ? rest : MaxTransfer));
            if (moved == 0) break;
            done += moved;
        }
        return done;
    }

    bool Seek(LONG low, LONG& high, DWORD from) {
        return SetFilePointer(file_.get(), low, &high, from) != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
    }

    UniqueFile file_;
};

std::unique_ptr<PortFile> Wrap(HANDLE handle) {
    // The handle gets its owner before anything can fail, so it is also closed when the allocation
    // below returns null.
    UniqueFile file(handle);
    if (!file) return nullptr;
    return std::unique_ptr<PortFile>(new (std::nothrow) Win32File(std::move(file)));
}

}  // namespace

std::unique_ptr<PortFile> Win32FilePort::OpenForReading(const std::string& path) {
    return Wrap(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

// CREATE_NEW fails if the name is already taken, so the result is null rather than a file that
// somebody else put there.
std::unique_ptr<PortFile> Win32FilePort::CreateHeld(const std::string& path) {
    // Others may read it, never write, delete or rename it.
    return Wrap(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::unique_ptr<PortFile> Win32FilePort::OpenForAppending(const std::string& path) {
    // Write access rather than append access alone, which the flush after
    // every write needs; nobody else writes while it is held.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!file || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return nullptr;
    }
    LONG high = 0;
    if (SetFilePointer(file.get(), 0, &high, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        return nullptr;
    }
    return Wrap(file.release());
}

// An existing file is emptied. Read access on the same handle lets the caller check what it wrote
// without opening the file a second time.
std::unique_ptr<PortFile> Win32FilePort::CreateForReadBack(const std::string& path) {
    return Wrap(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool Win32FilePort::Remove(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::unique_ptr<PortFile> Win32FilePort::CreateForWriting(const std::string& path) {
    return Wrap(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
}

}  // namespace suite
