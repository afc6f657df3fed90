/*
 * Answers the registry port's calls from trees of shared Key nodes, one set of roots for each
 * computer name. Resolve turns a handle or predefined root into a node, and Walk goes down from
 * there one path component at a time, matching lower-cased names. NewHandle records an opened node
 * under a fresh number, which stays in the table until CloseKey is given it. The set-up and
 * inspection calls start from a root and path instead, so they leave the count of open handles
 * alone.
 */
#include "tests/unit/fake_registry.h"

#include <functional>

#include <algorithm>
#include <cstring>

namespace suite::test {
namespace {

// Folds only A to Z, whatever the locale; other bytes, accented letters included, must match
// exactly.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    // The test is <= so that a trailing backslash yields a last empty part: "A\" gives "A" and "",
    // which Walk then refuses.
    while (from <= path.size()) {
        std::size_t at = path.find('\\', from);
        if (at == std::string::npos) at = path.size();
        parts.push_back(path.substr(from, at - from));
        from = at + 1;
    }
    if (parts.size() == 1 && parts[0].empty()) parts.clear();  // "" names the key itself
    return parts;
}

}  // namespace

FakeRegistry::FakeRegistry() {
    AddComputer("");
}

void FakeRegistry::AddComputer(const std::string& computer) {
    Tree& roots = computers_[computer];
    for (RegHandle root : {HkeyClassesRoot, HkeyCurrentUser, HkeyLocalMachine, HkeyUsers}) {
        // Existing roots are kept, so adding a computer twice does not lose its keys.
        if (!roots.count(root)) roots[root] = std::make_shared<Key>();
    }
}

std::shared_ptr<FakeRegistry::Key> FakeRegistry::Resolve(RegHandle handle) const {
    if (IsPredefinedRoot(handle)) {
        // The constructor adds the computer "", and nothing removes it, so the iterator needs no
        // check. A predefined root thus means the local machine; another computer's root is
        // reached through Connect.
        auto roots = computers_.find("");
        auto root = roots->second.find(handle);
        return root == roots->second.end() ? nullptr : root->second;
    }
    auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : found->second;
}

// An empty path returns the starting node itself, null if that was null. It can create keys
// although const, because the nodes are reached through shared pointers.
std::shared_ptr<FakeRegistry::Key> FakeRegistry::Walk(std::shared_ptr<Key> from, const std::string& path,
                                                      bool create) const {
    for (const std::string& part : SplitPath(path)) {
        // An empty component (a leading or doubled backslash) names no key.
        if (!from || part.empty()) return nullptr;
        auto found = from->subKeys.find(Lower(part));
        if (found == from->subKeys.end()) {
            if (!create) return nullptr;
            auto key = std::make_shared<Key>();
            // The first spelling is kept for listings; a later "SOFTWARE" finds the node made as
            // "Software".
            key->name = part;
            found = from->subKeys.emplace(Lower(part), key).first;
        }
        from = found->second;
    }
    return from;
}

RegHandle FakeRegistry::NewHandle(std::shared_ptr<Key> key) {
    // Opening the same key twice gives two numbers, each to be closed by itself.
    RegHandle handle = nextHandle_++;
    handles_[handle] = std::move(key);
    return handle;
}

RegHandle FakeRegistry::Connect(const std::string& computer, RegHandle root) {
    auto roots = computers_.find(computer);
    if (roots == computers_.end() || !roots->second.count(root)) return 0;
    return NewHandle(roots->second[root]);
}

RegHandle FakeRegistry::OpenKey(RegHandle parent, const std::string& path) {
    auto key = Walk(Resolve(parent), path, false);
    return key ? NewHandle(key) : 0;
}

RegHandle FakeRegistry::CreateKey(RegHandle parent, const std::string& path) {
    auto key = Walk(Resolve(parent), path, true);
    return key ? NewHandle(key) : 0;
}

bool FakeRegistry::SetValue(RegHandle handle, const std::string& name, std::uint32_t type, const void* data,
                            std::uint32_t size) {
    auto key = Resolve(handle);
    if (!key || refusedValues.count(Lower(name)) != 0) return false;
    // The data is taken by its size, so zero bytes inside or at the end are kept.
    key->values[Lower(name)] = {type, std::string(static_cast<const char*>(data), size)};
    return true;
}

bool FakeRegistry::QueryValue(RegHandle handle, const std::string& name, std::uint32_t* type, void* data,
                              std::uint32_t* size) {
    auto key = Resolve(handle);
    if (!key) return false;
    auto found = key->values.find(Lower(name));
    if (found == key->values.end()) return false;
    const std::string& bytes = found->second.second;
    *type = found->second.first;
    // The caller's capacity must be read before the needed size overwrites it. A 6-byte value
    // asked for with a 4-byte buffer returns false and leaves 6 in *size; a null buffer gets the
    // size and true.
    const std::uint32_t capacity = *size;
    *size = static_cast<std::uint32_t>(bytes.size());
    if (data == nullptr) return true;
    if (bytes.size() > capacity) return false;
    std::memcpy(data, bytes.data(), bytes.size());
    return true;
}

bool FakeRegistry::EnumKey(RegHandle handle, std::uint32_t index, char* name, std::uint32_t* length) {
    auto key = Resolve(handle);
    if (!key || index >= key->subKeys.size()) return false;
    // Indexes follow the order of lower-case names, so deleting a key moves the later ones down by
    // one.
    auto entry = std::next(key->subKeys.begin(), index);
    const std::string& subKey = entry->second->name;
    // On entry *length counts the terminator, on return it does not: "Run" needs at least 4 and
    // reports 3.
    if (subKey.size() + 1 > *length) return false;
    std::memcpy(name, subKey.c_str(), subKey.size() + 1);
    *length = static_cast<std::uint32_t>(subKey.size());
    return true;
}

bool FakeRegistry::DeleteKey(RegHandle parent, const std::string& path) {
    // Counted before any check, so refused deletions count too.
    ++deleteAttempts_;
    const std::size_t split = path.rfind('\\');
    // For "A\B\C" the owner is A\B and the last part C; without a backslash the parent itself is
    // the owner.
    auto owner = split == std::string::npos ? Resolve(parent) : Walk(Resolve(parent), path.substr(0, split), false);
    const std::string last = split == std::string::npos ? path : path.substr(split + 1);
    if (!owner || last.empty()) return false;
    auto found = owner->subKeys.find(Lower(last));
    // The NT family refuses to delete a key that still has subkeys.
    if (found == owner->subKeys.end() || found->second->isProtected || !found->second->subKeys.empty()) {
        return false;
    }
    // Only the tree's reference goes: a handle still open on the key keeps its node alive.
    owner->subKeys.erase(found);
    return true;
}

bool FakeRegistry::DeleteValue(RegHandle handle, const std::string& name) {
    auto key = Resolve(handle);
    if (!key) return false;
    // An absent value still gives true; false means only that the handle is unknown.
    key->values.erase(Lower(name));
    return true;
}

void FakeRegistry::CloseKey(RegHandle handle) {
    handles_.erase(handle);
}

std::shared_ptr<FakeRegistry::Key> FakeRegistry::Find(RegHandle root, const std::string& path,
                                                      const std::string& computer) const {
    auto roots = computers_.find(computer);
    if (roots == computers_.end()) return nullptr;
    auto top = roots->second.find(root);
    return top == roots->second.end() ? nullptr : Walk(top->second, path, false);
}

void FakeRegistry::AddKey(RegHandle root, const std::string& path) {
    Walk(computers_[""][root], path, true);
}

void FakeRegistry::AddValue(RegHandle root, const std::string& path, const std::string& name,
                            std::uint32_t type, const std::string& bytes) {
    // Walk's result is used unchecked, so the root must be one that AddComputer makes and the path
    // must have no empty component.
    Walk(computers_[""][root], path, true)->values[Lower(name)] = {type, bytes};
}

void FakeRegistry::ProtectKey(RegHandle root, const std::string& path) {
    Walk(computers_[""][root], path, true)->isProtected = true;
}

bool FakeRegistry::HasKey(RegHandle root, const std::string& path, const std::string& computer) const {
    return Find(root, path, computer) != nullptr;
}

std::pair<std::uint32_t, std::string> FakeRegistry::Value(RegHandle root, const std::string& path,
                                                          const std::string& name) const {
    auto key = Find(root, path);
    if (!key) return {0, ""};
    auto found = key->values.find(Lower(name));
    return found == key->values.end() ? std::pair<std::uint32_t, std::string>{0, ""} : found->second;
}

std::vector<std::string> FakeRegistry::SubKeys(RegHandle root, const std::string& path) const {
    std::vector<std::string> names;
    if (auto key = Find(root, path)) {
        for (const auto& entry : key->subKeys) names.push_back(entry.second->name);
    }
    return names;
}

// Lists a key, then its values, then its subkeys depth first. The maps sort by lower-case name, so
// equal contents give equal dumps whatever the order of creation. A value of type 1 holding abc
// under Software reads "\Software run=1:abc", with the value name in lower case and the key as
// first spelt.
std::vector<std::string> FakeRegistry::Dump(RegHandle root) const {
    std::vector<std::string> lines;
    std::function<void(const Key&, const std::string&)> walk = [&](const Key& key, const std::string& path) {
        lines.push_back(path);
        for (const auto& [name, value] : key.values) {
            lines.push_back(path + " " + name + "=" + std::to_string(value.first) + ":" + value.second);
        }
        for (const auto& [name, sub] : key.subKeys) walk(*sub, path + "\\" + sub->name);
    };
    if (auto key = Find(root, "")) walk(*key, "");
    return lines;
}

}  // namespace suite::test
