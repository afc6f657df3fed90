#include "uninstall/win32/removal_handover.h"

#include <sddl.h>

#include "common/win32/folder_security.h"
#include "uninstall/self_delete.h"

namespace suite {
namespace {

// Administrators and the system may wait for it and set it; nobody else.
constexpr const char* EventRightsText = "D:P(A;;GA;;;BA)(A;;GA;;;SY)";

// "" for a folder this program did not make: its name then reaches no
// kernel object's name.
std::string EventName(const std::string& tempFolder) {
    const std::string name = TempFolderName(tempFolder);
    return IsMadeTempFolderName(name) ? "InstallSuite.RemovalRun." + name : std::string();
}

}  // namespace

RemovalHandover::RemovalHandover(const std::string& tempFolder) {
    const std::string name = EventName(tempFolder);
    if (name.empty()) return;
    UniqueLocalMemory descriptor;
    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof attributes;
    if (IsProcessElevated()) {
        PSECURITY_DESCRIPTOR made = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(EventRightsText, SDDL_REVISION_1, &made, nullptr)) {
            return;
        }
        descriptor.reset(made);
        attributes.lpSecurityDescriptor = made;
    }
    event_.reset(CreateEventA(&attributes, TRUE, FALSE, name.c_str()));
    // Made by someone else: whoever made it could set it.
    if (event_ && GetLastError() == ERROR_ALREADY_EXISTS) event_.reset();
}

void RemovalHandover::WaitForTakeOver(HANDLE removalRun, DWORD timeoutMs) const {
    if (!event_) {
        // The removal run waits for input only once it has read its log.
        WaitForInputIdle(removalRun, timeoutMs);
        return;
    }
    const HANDLE either[] = {event_.get(), removalRun};
    WaitForMultipleObjects(2, either, FALSE, timeoutMs);
}

void TellTakeOver(const std::string& tempFolder) {
    const std::string name = EventName(tempFolder);
    if (name.empty()) return;
    UniqueHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    if (event) SetEvent(event.get());
}

}  // namespace suite
