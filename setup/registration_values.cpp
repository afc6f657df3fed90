#include "setup/registration_values.h"

#include "common/byte_order.h"
#include "common/date_value.h"
#include "common/saved_registry_key.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "setup/extension_record_table.h"

namespace suite {

std::vector<std::string> RegistrationValueNames() {
    std::vector<std::string> names = {DisplayNameValue, UninstallStringValue};
    for (const ExtensionRecordRow& row : ExtensionRecordTable) names.push_back(row.registryValue);
    for (const char* name : {InstallLocationValue, EstimatedSizeValue, InstallDateValue, NoModifyValue, NoRepairValue,
                             QuietUninstallStringValue}) {
        names.push_back(name);
    }
    return names;
}

std::vector<RegistrationValue> FullEntryValues(const InstallContext& context, const std::string& uninstallString,
                                               std::uint64_t installedBytes) {
    std::vector<RegistrationValue> values;
    const SetupSettings& settings = context.settings;
    if (!settings.hasExtensionBlock) return values;
    for (const ExtensionRecordRow& row : ExtensionRecordTable) {
        const std::string& given = settings.productDetails.*row.member;
        if (given.empty()) continue;
        values.push_back({row.registryValue, RegString, row.directoryMacros ? context.Expand(given) : given});
    }
    // In whole kilobytes, rounded up, as the list of programs shows them.
    const std::uint64_t kilobytes = installedBytes / 1024 + (installedBytes % 1024 != 0 ? 1 : 0);
    const std::uint64_t size = kilobytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : kilobytes;
    values.push_back({InstallLocationValue, RegString, context.state.directories.installDir});
    values.push_back({EstimatedSizeValue, RegNumber, std::to_string(size)});
    values.push_back({InstallDateValue, RegString, FormatDate(InstallDateMask, context.ports.system.LocalTime())});
    values.push_back({NoModifyValue, RegNumber, "1"});
    values.push_back({NoRepairValue, RegNumber, "1"});
    values.push_back({QuietUninstallStringValue, RegString, uninstallString + QuietUninstallSwitch});
    return values;
}

bool RegistrationValuesReadBack(RegistryPort& registry, const std::string& key,
                                const std::vector<RegistrationValue>& values) {
    if (values.empty()) return true;
    std::vector<std::string> names;
    for (const RegistrationValue& value : values) names.push_back(value.name);
    const SavedRegistryKey read = SaveRegistryKey(registry, key, names);
    if (read.values.size() != values.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const RegistrationValue& value = values[i];
        std::string bytes = value.data + '\0';
        if (value.type == RegNumber) {
            bytes.assign(4, '\0');
            StoreLe32(reinterpret_cast<unsigned char*>(&bytes[0]), DecimalDigitsValue(value.data));
        }
        if (read.values[i].type != value.type || read.values[i].bytes != bytes) return false;
    }
    return true;
}

}  // namespace suite
