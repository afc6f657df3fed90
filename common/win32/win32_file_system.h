#pragma once
// The file-system port and the clock on the real Win32 API, shared by the
// installer and the uninstaller.

#include <windows.h>

#include "common/clock_port.h"
#include "common/file_system_port.h"

namespace suite {

class Win32FileSystemPort : public FileSystemPort {
public:
    // FindFirstFileA / FindNextFileA.
    bool ListFolder(const std::string& pattern, std::vector<FolderEntry>& entries) override;
    PathInfo Examine(const std::string& path) override;
    bool SetFileAttributeBits(const std::string& path, std::uint32_t bits) override;
    bool RemoveFile(const std::string& path) override;
    bool MakeFolder(const std::string& path) override;
    bool RemoveFolder(const std::string& path) override;
    bool IsLink(const std::string& path) override;
    std::unique_ptr<HeldFolder> HoldFolder(const std::string& folder) override;
    bool CopyFileOver(const std::string& from, const std::string& to) override;
    // Local file time of the last write, through calendar fields.
    std::int32_t GetFileDate(const std::string& path) override;
    void SetFileDate(const std::string& path, std::int32_t date) override;
    std::string FullLongPath(const std::string& path) override;
    // FinalPathOfHandle of the item opened without access and with every
    // sharing, so that it works for folders and for files in use.
    std::string FinalPath(const std::string& path) override;
    bool GiveInstallFolderRights(const std::string& folder) override;
    bool MakePrivateFolder(const std::string& path) override;
    bool MakeInstallFolder(const std::string& path) override;
    bool OthersMayWrite(const std::string& folder) override;
    bool ScheduleRemovalAtRestart(const std::string& path) override;
    void CancelRemovalAtRestart(const std::string& path) override;
    std::uint32_t FileAttributeBits(const std::string& path) override;
};

// The final path of an open handle ("\\?\C:\..."), every drive alias, short
// name and link resolved; "" where the system cannot tell
// (GetFinalPathNameByHandleA exists from Windows Vista on).
std::string FinalPathOfHandle(HANDLE handle);

// A date value (date_value.h), which holds local calendar fields, as the
// system's file time; false for fields the system rejects.
bool FileTimeOfDateValue(std::int32_t date, FILETIME& written);

class Win32ClockPort : public ClockPort {
public:
    std::uint32_t Milliseconds() override;   // GetTickCount
    void Pause(std::uint32_t milliseconds) override;   // Sleep
};

}  // namespace suite
