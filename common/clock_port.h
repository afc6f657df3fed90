#pragma once
// A millisecond clock and a pause, for retries that give up after a while.

#include <cstdint>

namespace suite {

class ClockPort {
public:
    virtual ~ClockPort() = default;
    virtual std::uint32_t Milliseconds() = 0;   // wraps; compare differences
    virtual void Pause(std::uint32_t milliseconds) = 0;
};

}  // namespace suite
