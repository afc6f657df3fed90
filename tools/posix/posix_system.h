#pragma once
// The tools' system on POSIX, shared by packtool and setupbuild.

#include <memory>

#include "tools/builder/builder_system.h"

namespace suite {

std::unique_ptr<BuilderSystem> MakePosixSystem();

}  // namespace suite
