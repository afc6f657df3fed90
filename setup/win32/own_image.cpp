#include "setup/win32/own_image.h"

#include <windows.h>

#include "common/date_value.h"

namespace suite {

bool OwnImage::Open() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return false;
    path_ = path;
    // No write or delete sharing: from here on the file cannot change.
    file_.reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    DWORD high = 0;
    const DWORD low = file_ ? GetFileSize(file_.get(), &high) : INVALID_FILE_SIZE;
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        file_.reset();
        return false;
    }
    size_ = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
}

// Local calendar fields, as the date of a folder's file is read.
std::int32_t OwnImage::LastWriteDate() const {
    FILETIME written, local;
    SYSTEMTIME f;
    const bool read = file_ && GetFileTime(file_.get(), nullptr, nullptr, &written) &&
                      FileTimeToLocalFileTime(&written, &local) && FileTimeToSystemTime(&local, &f);
    return read ? MakeDateValue(CalendarFields{f.wYear, f.wMonth, f.wDay, f.wHour, f.wMinute, f.wSecond}) : 0;
}

// SetFilePointer with its high word and a plain read, which every Windows
// version has; a read of a disk file delivers all it asks for up to the
// file's end.
bool OwnImage::ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) {
    LONG high = static_cast<LONG>(position >> 32);
    DWORD got = 0;
    SetLastError(NO_ERROR);
    return (SetFilePointer(file_.get(), static_cast<LONG>(static_cast<DWORD>(position)), &high, FILE_BEGIN) !=
                INVALID_SET_FILE_POINTER ||
            GetLastError() == NO_ERROR) &&
           ReadFile(file_.get(), buffer, static_cast<DWORD>(size), &got, nullptr) && got == size;
}

SingleFileDirectory ReadOwnDirectory(OwnImage& image) {
    return image.Open() ? ReadSingleFileDirectory(image) : SingleFileDirectory();
}

namespace {

// Where the program's own bytes end in its file, as the headers the loader
// mapped say (the system's structures, not bytes read from the file): its
// headers and every section's raw data. 0 when a symbol table follows
// them, as in a build that kept its symbols.
std::uint64_t ProgramEnd() {
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    if (headers->FileHeader.PointerToSymbolTable != 0) return 0;
    std::uint64_t end = headers->OptionalHeader.SizeOfHeaders;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        const std::uint64_t sectionEnd =
            static_cast<std::uint64_t>(section->PointerToRawData) + section->SizeOfRawData;
        if (sectionEnd > end) end = sectionEnd;
    }
    return end;
}

}  // namespace

ImageItems CheckOwnImage(OwnImage& image, const SingleFileDirectory& directory) {
    const ImageItems items = CheckImageItems(image, directory, ProgramEnd());
    if (items == ImageItems::None) image.Close();
    return items;
}

}  // namespace suite
