#pragma once
// How plain code shows one of the system's fixed messages: a message box on
// Win32, a recording in the tests.

#include <string>

namespace suite {

class MessagePort {
public:
    virtual ~MessagePort() = default;
    // A message box with a single OK button; returns when it was answered.
    virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
};

}  // namespace suite
