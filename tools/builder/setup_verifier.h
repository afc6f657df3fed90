#pragma once
// setupbuild verify: checks a built setup, a folder or a single file, as
// far as it can be checked without installing it.

#include <iosfwd>
#include <string>

#include "tools/builder/builder_system.h"

namespace suite {

struct VerifyOptions {
    // An unsigned program, or a signature that cannot be checked, is a damage.
    bool requireSignatures = false;
    // The certificates osslsigncode trusts (its -CAfile); empty: its own.
    std::string caFile;
};

// Every item's SHA-256 (a single file), Settings, every pack read to its end
// with each entry's CRC, the packs against Settings' integrity record, the
// programs there, and, where osslsigncode is found, the signatures of the
// outer file and of UnInstall.exe (Setup.exe and UnInstall.exe of a
// folder). What was checked goes to `out`, each damage to `err`; true when
// everything checked is sound.
bool VerifySetup(const std::string& path, const VerifyOptions& options, BuilderSystem& system, std::ostream& out,
                 std::ostream& err);

}  // namespace suite
