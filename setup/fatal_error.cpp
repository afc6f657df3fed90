#include "fatal_error.h"

namespace suite {

const char* FatalErrorMessage(int code) {
    switch (code) {
    case 0: return nullptr;
    case 1: return "CRC-Checksum error";
    case 2: return "Out of memory";
    case 3: return "Can't open file";
    case 4: return "Can't create file";
    case 5: return "Corrupted file";
    case 6: return "File doesn't exist";
    default: return "Syntax Error";
    }
}

std::string FatalErrorText(int code, const std::string& path) {
    const char* message = FatalErrorMessage(code);
    if (message == nullptr) return std::string();
    return std::string("Fatal Error!\n") + message + "\n" + path + "\nInstall aborted.";
}

}  // namespace suite
