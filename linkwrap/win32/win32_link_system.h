/*
 * Declares the Win32 implementation of the LinkWrapSystem interface, through which the wrapper
 * gets its command line and paths, examines and removes files, and runs the linker. The class adds
 * no data members, and final closes it to further derivation.
 */
#pragma once
// The wrapper's system operations on the real Win32 API.

#include "linkwrap/link_wrapper.h"

namespace suite::linkwrap {

class Win32LinkSystem final : public LinkWrapSystem {
public:
    std::string CommandLine() override;
    std::string ExecutablePath() override;
    bool ShiftIsDown() override;
    bool SetCurrentFolder(const std::string& folder) override;
    std::string CurrentFolder() override;
    PathInfo Examine(const std::string& path) override;
    bool ReadFirstLine(const std::string& path, std::string& line) override;
    bool RemoveFile(const std::string& path) override;
    StandardHandles OwnStandardHandles() override;
    LinkerResult RunLinker(const std::string& commandLine, const std::string& workingFolder) override;
};

}  // namespace suite::linkwrap
