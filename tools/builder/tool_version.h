#pragma once
// What `setupbuild --version` prints: the tools' version, and the commit
// they are built from ("unknown" where the build found no git checkout).

namespace suite {

extern const char* const ToolVersion;
extern const char* const ToolCommit;

}  // namespace suite
