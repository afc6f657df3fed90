#include "uninstall/removal_record.h"

#include "common/exit_codes.h"

namespace suite {

void RemovalRecord::Logged(const std::string& line) {
    if (line == SectionSeparatorLine) return;
    const std::string notRemoved = NotRemovedPrefix;
    if (line.compare(0, notRemoved.size(), notRemoved) == 0) incomplete_ = true;
    log_.Line(line);
}

int RemovalRecord::ExitCode() const { return incomplete_ ? ExitRemovalIncomplete : ExitDone; }

}  // namespace suite
