#include "uninstall/win32/removal_handover.h"

#include <sddl.h>

#include "common/text.h"
#include "common/win32/folder_security.h"
#include "uninstall/self_delete.h"

namespace suite {
namespace {

// Administrators and the system may wait for it and set it; nobody else.
constexpr const char* EventRightsText = "D:P(A;;GA;;;BA)(A;;GA;;;SY)";
constexpr std::size_t ResultCount = sizeof RemovalRunExitCodes / sizeof RemovalRunExitCodes[0];

// "" for a folder this program did not make: its name then reaches no
// kernel object's name.
std::string EventName(const std::string& tempFolder) {
    const std::string name = TempFolderName(tempFolder);
    return IsMadeTempFolderName(name) ? "InstallSuite.RemovalRun." + name : std::string();
}

std::string ResultEventName(const std::string& tempFolder, int exitCode) {
    std::string name = EventName(tempFolder);
    if (name.empty()) return name;
    name += ".ExitCode.";
    AppendDecimal(name, static_cast<unsigned long>(exitCode));
    return name;
}

// A new event of that name, or none when it cannot be made or someone else
// made it first (whoever did could set it).
UniqueHandle CreateOwnEvent(const std::string& name, SECURITY_ATTRIBUTES& attributes) {
    UniqueHandle event(CreateEventA(&attributes, TRUE, FALSE, name.c_str()));
    if (event && GetLastError() == ERROR_ALREADY_EXISTS) event.reset();
    return event;
}

// Sets the event the confirmation run made; one that does not exist is none.
void SetEventNamed(const std::string& name) {
    if (name.empty()) return;
    UniqueHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    if (event) SetEvent(event.get());
}

}  // namespace

RemovalHandover::RemovalHandover(const std::string& tempFolder, bool withResult) {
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
    event_ = CreateOwnEvent(name, attributes);
    if (!withResult) return;
    for (std::size_t i = 0; i < ResultCount; ++i) {
        results_[i] = CreateOwnEvent(ResultEventName(tempFolder, RemovalRunExitCodes[i]), attributes);
        if (results_[i]) continue;
        // Without one of them a code could not be told: the end is waited for.
        for (UniqueHandle& result : results_) result.reset();
        return;
    }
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

unsigned long RemovalHandover::WaitForResult(HANDLE removalRun) const {
    // The run's end comes first in the list: when both are there, its own
    // exit code is taken.
    HANDLE waited[1 + ResultCount] = {removalRun};
    DWORD count = 1;
    if (results_[0]) {
        for (const UniqueHandle& result : results_) waited[count++] = result.get();
    }
    const DWORD woken = WaitForMultipleObjects(count, waited, FALSE, INFINITE);
    if (woken > WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + count) {
        return static_cast<unsigned long>(RemovalRunExitCodes[woken - WAIT_OBJECT_0 - 1]);
    }
    if (woken != WAIT_OBJECT_0) WaitForSingleObject(removalRun, INFINITE);
    DWORD exitCode = ExitRemovalIncomplete;
    if (!GetExitCodeProcess(removalRun, &exitCode)) exitCode = ExitRemovalIncomplete;
    return exitCode;
}

void TellTakeOver(const std::string& tempFolder) { SetEventNamed(EventName(tempFolder)); }

void TellResult(const std::string& tempFolder, int exitCode) { SetEventNamed(ResultEventName(tempFolder, exitCode)); }

}  // namespace suite
