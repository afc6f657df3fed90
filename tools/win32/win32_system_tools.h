#pragma once
// The tools' system on Win32, shared by packtool and setupbuild.

#include <memory>

#include "tools/builder/builder_system.h"

namespace suite {

std::unique_ptr<BuilderSystem> MakeWin32ToolSystem();

}  // namespace suite
