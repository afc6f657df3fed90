/*
 * Writes the optional values of the product's entry in the list of installed programs and checks
 * each by reading it back. RegistrationValueNames and StoreFullEntry walk the same two tables, one
 * to name the values for a rollback and the other to write them, so an addition to a table reaches
 * both. Without the extension block neither goes beyond the two basic values.
 */
#include "setup/registration_values.h"

#include <iterator>

#include "common/byte_order.h"
#include "common/date_value.h"
#include "common/registry.h"
#include "common/uninstall_log.h"
#include "setup/extension_record_table.h"

namespace suite {
namespace {

// The values the installation itself knows, in the order they are written.
enum Fact { InstallLocation, EstimatedSize, InstallDate, NoModify, NoRepair, QuietUninstallString, FactCount };
// Indexed by Fact, so the strings must keep the order of the enumerators.
constexpr const char* FactValues[FactCount] = {"InstallLocation", "EstimatedSize", "InstallDate",
                                                "NoModify",        "NoRepair",      "QuietUninstallString"};
// What follows the uninstaller's command for a removal that asks nothing.
constexpr const char* QuietUninstallSwitch = " /mode:silent";
constexpr const char* InstallDateMask = "%yyyy%mm%dd";

// Stores values under one key, each read back at once.
class EntryWriter {
public:
    EntryWriter(const InstallContext& context, const std::string& key)
        : registry_(context.ports.system.Registry()), messages_(context.ports.ui), key_(key) {}

    void Text(const char* name, const std::string& text) {
        RegistryStoreValue(registry_, messages_, HkeyLocalMachine, key_, name, text, RegString, "");
        // The terminating NUL is part of the stored bytes, so it is compared too. Once one value
        // fails, the result stays false whatever follows.
        readBack_ = ReadsBack(name, RegString, text + '\0') && readBack_;
    }
    void Number(const char* name, std::uint32_t number) {
        RegistryStoreValue(registry_, messages_, HkeyLocalMachine, key_, name, std::to_string(number), RegNumber, "");
        // The number is handed over as decimal text but compared as four little-endian bytes: 1
        // goes in as "1" and must come back as 01 00 00 00.
        std::string bytes(4, '\0');
        StoreLe32(reinterpret_cast<unsigned char*>(&bytes[0]), number);
        readBack_ = ReadsBack(name, RegNumber, bytes) && readBack_;
    }
    bool ReadBack() const { return readBack_; }

private:
    bool ReadsBack(const char* name, std::uint32_t type, const std::string& bytes) {
        PortKey key(registry_, registry_.OpenKey(HkeyLocalMachine, NormaliseKeyPath(key_)));
        // One byte more than written, so that a longer value cannot pass.
        std::string read(bytes.size() + 1, '\0');
        std::uint32_t readType = 0;
        // Goes in as the room available and comes back as the value's length. For "1.0" four bytes
        // are expected and five offered, so a five-byte value shows up as too long.
        auto size = static_cast<std::uint32_t>(read.size());
        return key && registry_.QueryValue(key.get(), name, &readType, &read[0], &size) && readType == type &&
               read.compare(0, size, bytes) == 0 && size == bytes.size();
    }

    RegistryPort& registry_;
    MessagePort& messages_;
    // A reference, so the caller's string must outlive the writer.
    const std::string& key_;
    bool readBack_ = true;
};

}  // namespace

std::vector<std::string> RegistrationValueNames(const SetupSettings& settings) {
    std::vector<std::string> names = {DisplayNameValue, UninstallStringValue};
    if (!settings.hasExtensionBlock) return names;
    // Names are listed even for details the settings leave empty, so the list may hold more than
    // StoreFullEntry writes.
    for (const ExtensionRecordRow& row : ExtensionRecordTable) names.push_back(row.registryValue);
    names.insert(names.end(), std::begin(FactValues), std::end(FactValues));
    return names;
}

bool StoreFullEntry(const InstallContext& context, const std::string& key, const std::string& uninstallString,
                    std::uint64_t installedBytes) {
    const SetupSettings& settings = context.settings;
    if (!settings.hasExtensionBlock) return true;
    EntryWriter entry(context, key);
    for (const ExtensionRecordRow& row : ExtensionRecordTable) {
        const std::string& given = settings.productDetails.*row.member;
        // An empty detail is skipped, not cleared: a value already under that name stays as it is.
        if (!given.empty()) entry.Text(row.registryValue, row.directoryMacros ? context.Expand(given) : given);
    }
    // In whole kilobytes, rounded up, as the list of programs shows them.
    const std::uint64_t kilobytes = installedBytes / 1024 + (installedBytes % 1024 != 0 ? 1 : 0);
    // Capped to fit the 32-bit registry number, as 4294967296 kilobytes would otherwise be stored
    // as 0.
    const auto size = static_cast<std::uint32_t>(kilobytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : kilobytes);
    entry.Text(FactValues[InstallLocation], context.state.directories.installDir);
    entry.Number(FactValues[EstimatedSize], size);
    entry.Text(FactValues[InstallDate], FormatDate(InstallDateMask, context.ports.system.LocalTime()));
    entry.Number(FactValues[NoModify], 1);
    entry.Number(FactValues[NoRepair], 1);
    entry.Text(FactValues[QuietUninstallString], uninstallString + QuietUninstallSwitch);
    // A failed value does not stop the later ones, so this covers everything written above.
    return entry.ReadBack();
}

}  // namespace suite
