/*
 * Reads, writes, lists and deletes registry keys through a RegistryPort, on this computer or a
 * named one. Each operation connects to its root and opens its key anew, so no handle is shared
 * between calls. Failures come back as 0 or empty text; only RegistryWriteValue, and
 * RegistryStoreValue through it, also shows a message. Deleting a tree is built from listing and
 * deleting single keys.
 */
#include "common/registry.h"

#include <cstring>

#include "common/text.h"

namespace suite {
namespace {

// The root the operation works under: the local predefined root, or the root
// handle of another computer's registry. A failed connection is not examined
// here; it shows up as a failed open or create under handle 0.
PortKey ConnectRoot(RegistryPort& port, RegHandle root, const std::string& computer) {
    if (computer.empty()) return PortKey(port, root);
    return PortKey(port, port.Connect(computer, root));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Drops one leading backslash, which the system does not accept in a subkey's path: "\Software\A"
// becomes "Software\A".
std::string NormaliseKeyPath(const std::string& keyPath) {
    if (!keyPath.empty() && keyPath[0] == '\\') return keyPath.substr(1);
    return keyPath;
}

std::int32_t TextToRegistryNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return SignedDecimalValue(text, i);
}

// Opens the key but does not create it. A result of 1 says only that the key was opened; a caller
// that must know whether the value was taken reads it back, as StoreLogDigest does.
int RegistryWriteValue(RegistryPort& port, MessagePort& messages, RegHandle root,
                       const std::string& keyPath, const std::string& valueName,
                       const std::string& data, std::uint32_t type, const std::string& computer) {
    PortKey base = ConnectRoot(port, root, computer);
    PortKey key(port, port.OpenKey(base.get(), NormaliseKeyPath(keyPath)));
    if (!key) {
        messages.ShowMessage(RegistryErrorTitle, RegistryErrorText);
        return 0;
    }
    if (type == RegString) {
        // The stored bytes include the terminator.
        port.SetValue(key.get(), valueName, RegString, data.c_str(),
                      static_cast<std::uint32_t>(data.size() + 1));
    } else if (type == RegNumber) {
        std::int32_t number = TextToRegistryNumber(data);
        unsigned char bytes[4];
        std::uint32_t bits = static_cast<std::uint32_t>(number);
        // Lowest byte first, whatever the machine's own order: 258 is stored as 02 01 00 00, and
        // -2 as FE FF FF FF.
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
        port.SetValue(key.get(), valueName, RegNumber, bytes, 4);
    }
    return 1;
}

int RegistryStoreValue(RegistryPort& port, MessagePort& messages, RegHandle root,
                       const std::string& keyPath, const std::string& valueName,
                       const std::string& data, std::uint32_t type, const std::string& computer) {
    // Creating first is what lets the write succeed on a key that did not exist.
    RegistryCreateKey(port, root, keyPath, computer);
    // A failed creation is not checked above; it shows here, when the key cannot be opened and the
    // message appears.
    return RegistryWriteValue(port, messages, root, keyPath, valueName, data, type, computer);
}

// Empty text stands for a missing key, a missing value, another type and a value that is itself
// empty; callers cannot tell these apart.
std::string RegistryReadValue(RegistryPort& port, RegHandle root, const std::string& keyPath,
                              const std::string& valueName, const std::string& computer) {
    PortKey base = ConnectRoot(port, root, computer);
    PortKey key(port, port.OpenKey(base.get(), NormaliseKeyPath(keyPath)));
    if (!key) return std::string();

    char buffer[RegistryValueBufferSize];
    std::uint32_t type = 0;
    std::uint32_t size = RegistryValueBufferSize;
    if (!port.QueryValue(key.get(), valueName, &type, buffer, &size)) return std::string();

    if (type == RegString) {
        if (!port.QueryValue(key.get(), valueName, &type, buffer, &size)) return std::string();
        // Without this check size - 1 would wrap round to a huge length.
        if (size == 0) return std::string();
        // The data without its terminator; a zero inside ends the text, as
        // the string it is read into would.
        std::size_t length = size - 1;
        const void* zero = std::memchr(buffer, 0, length);
        // For the six bytes "ab", 0, "cd", 0 the length starts at 5 and is cut to 2, giving "ab".
        if (zero != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(zero) - buffer);
        return std::string(buffer, length);
    }
    if (type == RegNumber) {
        unsigned char bytes[4] = {0, 0, 0, 0};
        std::uint32_t numberSize = sizeof bytes;
        if (!port.QueryValue(key.get(), valueName, &type, bytes, &numberSize)) return "0";
        // The top byte is widened to unsigned first, because shifting it as an int could reach the
        // sign bit. FE FF FF FF reads back as "-2".
        std::uint32_t bits = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t(bytes[3]) << 24);
        return std::to_string(static_cast<std::int32_t>(bits));
    }
    return std::string();
}

std::string RegistryEnumSubKey(RegistryPort& port, RegHandle root, const std::string& keyPath,
                               std::uint32_t index, const std::string& computer) {
    PortKey base = ConnectRoot(port, root, computer);
    PortKey key(port, port.OpenKey(base.get(), NormaliseKeyPath(keyPath)));
    if (!key) return std::string();
    char name[RegistryKeyNameBufferSize];
    std::uint32_t length = RegistryKeyNameBufferSize;
    if (!port.EnumKey(key.get(), index, name, &length)) return std::string();
    // A length that fills the buffer is treated as no name, which RegistryDeleteKeyTree takes as
    // the end of the list.
    if (length >= RegistryKeyNameBufferSize) return std::string();
    return std::string(name, length);
}

int RegistryCreateKey(RegistryPort& port, RegHandle root, const std::string& keyPath,
                      const std::string& computer) {
    PortKey base = ConnectRoot(port, root, computer);
    PortKey key(port, port.CreateKey(base.get(), NormaliseKeyPath(keyPath)));
    return key ? 1 : 0;
}

int RegistryDeleteKey(RegistryPort& port, RegHandle root, const std::string& keyPath,
                      const std::string& computer) {
    PortKey base = ConnectRoot(port, root, computer);
    return port.DeleteKey(base.get(), NormaliseKeyPath(keyPath)) ? 1 : 0;
}

void RegistryDeleteKeyTree(RegistryPort& port, RegHandle root, const std::string& keyPath,
                           const std::string& computer) {
    // Index 0 every time: each removed subkey makes the next one the first. The
    // same first subkey coming back means it could not be removed, which ends
    // the loop instead of spinning on it.
    std::string previous;
    std::string current;
    do {
        // With subkeys "a" and "b", current runs through "a", "b", "" and "" again, and the second
        // empty name ends the loop. A key without subkeys ends it in the first pass.
        previous = current;
        current = RegistryEnumSubKey(port, root, keyPath, 0, computer);
        if (!current.empty()) RegistryDeleteKeyTree(port, root, keyPath + "\\" + current, computer);
    } while (current != previous);
    // Last, because the system refuses to delete a key that still has subkeys.
    RegistryDeleteKey(port, root, keyPath, computer);
}

void RegistryDeleteKeyTreeAndEmptyParents(RegistryPort& port, RegHandle root, const std::string& keyPath,
                                          const std::string& topKey) {
    RegistryDeleteKeyTree(port, root, keyPath, "");
    // Parents are touched only below topKey; for topKey itself, or a path that does not begin with
    // it, the work is done.
    if (keyPath.size() <= topKey.size() || keyPath.compare(0, topKey.size(), topKey) != 0) return;
    std::string parent = keyPath;
    // With topKey "A\B" and keyPath "A\B\C\D", the loop tries "A\B\C" and then "A\B" itself, and
    // stops before "A".
    while (parent.size() > topKey.size()) {
        parent.erase(parent.rfind('\\'));
        // Only subkeys keep a parent; values in it do not.
        if (!RegistryEnumSubKey(port, root, parent, 0, "").empty()) return;
        RegistryDeleteKey(port, root, parent, "");
    }
}

}  // namespace suite
