#pragma once
// An in-memory registry with the Win32 calls' behaviour: case-insensitive key
// and value names, sized queries that fail when the buffer is too small, keys
// with subkeys that cannot be deleted, and a count of handles left open.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/registry_port.h"

namespace suite::test {

class FakeRegistry : public RegistryPort {
public:
    FakeRegistry();

    RegHandle Connect(const std::string& computer, RegHandle root) override;
    RegHandle OpenKey(RegHandle parent, const std::string& path) override;
    RegHandle CreateKey(RegHandle parent, const std::string& path) override;
    bool SetValue(RegHandle key, const std::string& name, std::uint32_t type, const void* data,
                  std::uint32_t size) override;
    bool QueryValue(RegHandle key, const std::string& name, std::uint32_t* type, void* data,
                    std::uint32_t* size) override;
    bool EnumKey(RegHandle key, std::uint32_t index, char* name, std::uint32_t* length) override;
    bool DeleteKey(RegHandle parent, const std::string& path) override;
    bool DeleteValue(RegHandle key, const std::string& name) override;
    void CloseKey(RegHandle key) override;

    // Set-up and inspection for the tests, on the local registry.
    void AddKey(RegHandle root, const std::string& path);
    void AddValue(RegHandle root, const std::string& path, const std::string& name, std::uint32_t type,
                  const std::string& bytes);
    void AddString(RegHandle root, const std::string& path, const std::string& name, const std::string& text) {
        AddValue(root, path, name, RegString, text + '\0');
    }
    void ProtectKey(RegHandle root, const std::string& path);  // DeleteKey on it fails
    void AddComputer(const std::string& computer);
    bool HasKey(RegHandle root, const std::string& path, const std::string& computer = "") const;
    // Type and bytes of a value, or an empty optional-like pair (type 0).
    std::pair<std::uint32_t, std::string> Value(RegHandle root, const std::string& path,
                                                const std::string& name) const;
    std::vector<std::string> SubKeys(RegHandle root, const std::string& path) const;
    // Every key and value below the root, one line each, for comparing states.
    std::vector<std::string> Dump(RegHandle root = HkeyLocalMachine) const;
    std::size_t OpenHandles() const { return handles_.size(); }
    int DeleteAttempts() const { return deleteAttempts_; }
    // Values of these names (in lower case) are never taken, as by a full registry.
    std::set<std::string> refusedValues;

private:
    struct Key {
        std::string name;
        bool isProtected = false;
        std::map<std::string, std::shared_ptr<Key>> subKeys;  // by lower-case name
        std::map<std::string, std::pair<std::uint32_t, std::string>> values;  // by lower-case name
    };
    using Tree = std::map<RegHandle, std::shared_ptr<Key>>;  // roots of one computer

    std::shared_ptr<Key> Resolve(RegHandle handle) const;
    std::shared_ptr<Key> Walk(std::shared_ptr<Key> from, const std::string& path, bool create) const;
    std::shared_ptr<Key> Find(RegHandle root, const std::string& path, const std::string& computer = "") const;
    RegHandle NewHandle(std::shared_ptr<Key> key);

    std::map<std::string, Tree> computers_;                 // "" is the local machine
    std::map<RegHandle, std::shared_ptr<Key>> handles_;
    RegHandle nextHandle_ = 0x1000;
    int deleteAttempts_ = 0;
};

}  // namespace suite::test
