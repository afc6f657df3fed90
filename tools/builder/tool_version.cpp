#include "tools/builder/tool_version.h"

// Written by tools/builder/describe_commit.cmake at every build, and only
// changed with the commit, so that one commit always builds the same bytes.
#include "tools/tool_commit.h"

namespace suite {

const char* const ToolVersion = "1.0";
const char* const ToolCommit = SUITE_TOOL_COMMIT;

}  // namespace suite
