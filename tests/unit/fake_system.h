#pragma once
// A system with fixed directories, a settable version and numbered temporary
// names, over the in-memory registry.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/message_port.h"
#include "common/system_port.h"
#include "tests/unit/fake_registry.h"

namespace suite::test {

class FakeSystem : public SystemPort {
public:
    RegistryPort& Registry() override { return registry; }
    std::string CurrentDirectory() override { return currentDirectory; }
    std::string SystemDirectory() override { return systemDirectory; }
    std::string WindowsDirectory() override { return windowsDirectory; }
    std::string TempPath() override { return tempPath; }
    std::string SpecialFolderPath(std::int32_t folder) override {
        auto found = specialFolders.find(folder);
        return found == specialFolders.end() ? std::string() : found->second;
    }
    std::uint32_t Version() override { return version; }
    std::int32_t LocalTime() override { return localTime; }
    // The names it gave; the files themselves are made by the disk-backed
    // FakeDiskSystem (fake_file_system.h).
    std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix) override {
        if (failTempFiles) return std::string();
        return folder + prefix + std::to_string(++tempCounter) + ".TMP";
    }

    FakeRegistry registry;
    std::string currentDirectory = "C:\\Work";
    std::string systemDirectory = "C:\\WINDOWS\\system32";
    std::string windowsDirectory = "C:\\WINDOWS";
    std::string tempPath = "C:\\TEMP\\";
    std::map<std::int32_t, std::string> specialFolders;
    std::uint32_t version = 0x0A280105;  // NT family: build 2600 in the high word
    std::int32_t localTime = 1273500000;  // 14:00:00 - 10.05.2010
    bool failTempFiles = false;
    int tempCounter = 0;
};

class RecordingMessages : public MessagePort {
public:
    void ShowMessage(const std::string& title, const std::string& text) override {
        shown.emplace_back(title, text);
    }
    std::vector<std::pair<std::string, std::string>> shown;
};

}  // namespace suite::test
