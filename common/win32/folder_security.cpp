#include "common/win32/folder_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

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

// What lets a holder change a folder or what lies in it.
constexpr ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                    FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                    GENERIC_ALL;

// The accounts that may write where an elevated program keeps what it
// trusts: administrators, the system and the installer service.
constexpr const char* TrustedSidTexts[] = {"S-1-5-32-544", "S-1-5-18",
                                           "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};
// CREATOR OWNER stands for whoever creates something below; it grants
// nothing by itself.
constexpr const char* CreatorOwnerSidText = "S-1-3-0";

bool SidIs(PSID sid, const char* text) {
    PSID other = nullptr;
    if (!ConvertStringSidToSidA(text, &other)) return false;
    UniqueLocalMemory owned(other);
    return EqualSid(sid, other) != 0;
}

bool IsTrustedSid(PSID sid) {
    for (const char* text : TrustedSidTexts) {
        if (SidIs(sid, text)) return true;
    }
    return false;
}

// The token's user, when this process's new folders belong to it: where the
// system makes the Administrators group their owner (an elevated token on
// Windows), a folder owned by the user was made by one of the user's
// programs without elevation.
std::vector<unsigned char> OwnerOfOwnFolders() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    UniqueHandle owned(token);
    auto query = [&](TOKEN_INFORMATION_CLASS kind) {
        DWORD size = 0;
        GetTokenInformation(token, kind, nullptr, 0, &size);
        std::vector<unsigned char> buffer(size);
        if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size)) buffer.clear();
        return buffer;
    };
    const std::vector<unsigned char> user = query(TokenUser);
    const std::vector<unsigned char> owner = query(TokenOwner);
    if (user.empty() || owner.empty()) return {};
    PSID userSid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    PSID ownerSid = reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner;
    if (IsTrustedSid(ownerSid)) return {};
    const DWORD length = GetLengthSid(userSid);
    const auto* bytes = static_cast<const unsigned char*>(userSid);
    return std::vector<unsigned char>(bytes, bytes + length);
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
    if (!SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                          descriptor.get())) {
        return false;
    }
    // The owner may always change the rights again: a folder someone else
    // made becomes the Administrators group's, where the system lets it
    // (the new rights give administrators that right).
    PSECURITY_DESCRIPTOR ownerDescriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA("O:BA", SDDL_REVISION_1, &ownerDescriptor, nullptr)) {
        UniqueLocalMemory owned(ownerDescriptor);
        SetFileSecurityA(path.c_str(), OWNER_SECURITY_INFORMATION, ownerDescriptor);
    }
    return true;
}

FolderWriters WhoMayWriteFolder(const std::string& path) {
    // The folder itself, not what a link would lead to; its rights are read
    // through the handle, so both answers are about one folder.
    UniqueFile folder(CreateFileA(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return FolderWriters::Others;
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(folder.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return FolderWriters::Others;
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return FolderWriters::Others;
    }
    UniqueLocalMemory ownedDescriptor(descriptor);
    // No DACL at all lets everyone in.
    if (owner == nullptr || dacl == nullptr) return FolderWriters::Others;
    const std::vector<unsigned char> ownUser = OwnerOfOwnFolders();
    const bool ownerIsOwnUser = !ownUser.empty() && EqualSid(owner, const_cast<unsigned char*>(ownUser.data()));
    if (!IsTrustedSid(owner) && !ownerIsOwnUser) return FolderWriters::Others;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) return FolderWriters::Others;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & WriteRights) == 0) continue;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (IsTrustedSid(sid) || SidIs(sid, CreatorOwnerSidText) || (ownerIsOwnUser && EqualSid(sid, owner))) {
            continue;
        }
        return FolderWriters::Others;
    }
    return FolderWriters::AdministratorsOnly;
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

bool HasAdministratorRights() {
    // The Windows 95 family has no accounts, and so no rights to lack.
    if ((GetVersion() & 0x80000000u) != 0) return true;
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &administrators)) {
        return false;
    }
    BOOL member = FALSE;
    const BOOL checked = CheckTokenMembership(nullptr, administrators, &member);
    FreeSid(administrators);
    return checked && member;
}

}  // namespace suite
