/*
 * Turns a FolderRights value into a security descriptor by way of its text form, and applies that
 * to a new or an existing folder. Both writers get their descriptor from DescriptorFor and give up
 * before touching the disk when it is empty. ReadFolderRights goes the opposite way, from the
 * folder's DACL to text, and IsProcessElevated asks the process token.
 */
#include "common/win32/folder_security.h"

#include <sddl.h>

#include "common/win32/unique_handle.h"

namespace suite {
namespace {

// "P": protected, so nothing is inherited from the parent; OICI: inherited by
// the files and folders below.
constexpr const char* AdministratorsOnlyText = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
constexpr const char* LikeProgramFilesText = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)";

// The system allocates the descriptor, and the returned owner must outlive the call that uses it,
// since callers pass on the bare pointer.
UniqueLocalMemory DescriptorFor(FolderRights rights) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(FolderRightsText(rights), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return UniqueLocalMemory();
    }
    return UniqueLocalMemory(descriptor);
}

}  // namespace

const char* FolderRightsText(FolderRights rights) {
    return rights == FolderRights::AdministratorsOnly ? AdministratorsOnlyText : LikeProgramFilesText;
}

bool CreateFolderWithRights(const std::string& path, FolderRights rights) {
    UniqueLocalMemory descriptor = DescriptorFor(rights);
    if (!descriptor) return false;
    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor.get();
    attributes.bInheritHandle = FALSE;
    // CreateDirectory fails on an existing path, which is the point.
    return CreateDirectoryA(path.c_str(), &attributes) != 0;
}

bool SetFolderRights(const std::string& path, FolderRights rights) {
    UniqueLocalMemory descriptor = DescriptorFor(rights);
    if (!descriptor) return false;
    // Only the DACL is replaced; owner and group stay as they are.
    return SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            descriptor.get()) != 0;
}

std::string ReadFolderRights(const std::string& path) {
    DWORD needed = 0;
    // This call has no buffer and is expected to fail; it is made for the size it stores in
    // needed.
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return std::string();
    std::string buffer(needed, '\0');
    if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, &buffer[0], needed, &needed)) {
        return std::string();
    }
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(&buffer[0], SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return std::string();
    }
    // The returned string is copied from text before owned goes out of scope and frees it.
    UniqueLocalMemory owned(text);
    return std::string(text);
}

bool IsProcessElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    UniqueHandle owned(token);
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return false;
    return elevation.TokenIsElevated != 0;
}

}  // namespace suite
