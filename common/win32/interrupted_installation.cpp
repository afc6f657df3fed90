/*
 * Undoes a cut-off installation by product name, then tells the user with one ownerless box if
 * there was anything to undo. The log variant only finds the name and hands it on.
 */
#include "common/win32/interrupted_installation.h"

#include <windows.h>

#include "common/install_journal.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_registry.h"

namespace suite {

void UndoInterruptedInstallation(const std::string& productName, const std::string& messageTitle) {
    // Also ends the log variant when the log's first line yields no name.
    if (productName.empty()) return;
    Win32FileSystemPort files;
    Win32FilePort filePort;
    Win32RegistryPort registry;
    if (FinishInterruptedInstallation(productName, files, filePort, registry) == InterruptedInstallation::None) return;
    const std::string text = ReplaceAll(InterruptedInstallationText, ProductNamePlaceholder, productName);
    MessageBoxA(nullptr, text.c_str(), messageTitle.c_str(), MB_OK);
}

void UndoInterruptedInstallationOfLog(const std::string& logPath, const std::string& messageTitle) {
    Win32FilePort filePort;
    std::unique_ptr<PortFile> log = filePort.OpenForReading(logPath);
    if (!log) return;
    // The first line is all that is needed: at most one line's worth.
    std::string head(4096, '\0');
    // Cut to the bytes really read, so a short log leaves no zero padding for the line reader.
    head.resize(log->Read(reinterpret_cast<unsigned char*>(&head[0]), head.size()));
    // Let go before the undo, which works through file ports of its own.
    log.reset();
    LogLineReader lines(head);
    UndoInterruptedInstallation(lines.NextLine(), messageTitle);
}

}  // namespace suite
