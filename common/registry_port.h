#pragma once
// The registry calls the registry operations are built on, as a port: the Win32
// adapter forwards each to its Reg*A function, the in-memory double of the tests
// keeps a tree of keys. Every call mirrors the Win32 call it stands for.

#include <cstdint>
#include <string>

namespace suite {

// A key handle: a predefined root value (HKEY_LOCAL_MACHINE, ...) or a handle
// the port returned. 0 is no handle.
using RegHandle = std::uintptr_t;

constexpr RegHandle HkeyClassesRoot = 0x80000000u;
constexpr RegHandle HkeyCurrentUser = 0x80000001u;
constexpr RegHandle HkeyLocalMachine = 0x80000002u;
constexpr RegHandle HkeyUsers = 0x80000003u;

constexpr std::uint32_t RegString = 1;          // REG_SZ
constexpr std::uint32_t RegExpandString = 2;    // REG_EXPAND_SZ
constexpr std::uint32_t RegBinary = 3;          // REG_BINARY
constexpr std::uint32_t RegNumber = 4;          // REG_DWORD
constexpr std::uint32_t RegMultiString = 7;     // REG_MULTI_SZ

inline bool IsPredefinedRoot(RegHandle key) { return key >= 0x80000000u && key <= 0x800000FFu; }

class RegistryPort {
public:
    virtual ~RegistryPort() = default;
    // RegConnectRegistryA: the root of another computer's registry, or 0.
    virtual RegHandle Connect(const std::string& computer, RegHandle root) = 0;
    // RegOpenKeyExA with full access: 0 on failure.
    virtual RegHandle OpenKey(RegHandle parent, const std::string& path) = 0;
    // RegCreateKeyExA (non-volatile, full access, default security): 0 on failure.
    virtual RegHandle CreateKey(RegHandle parent, const std::string& path) = 0;
    virtual bool SetValue(RegHandle key, const std::string& name, std::uint32_t type,
                          const void* data, std::uint32_t size) = 0;
    // RegQueryValueExA: *size is the capacity in and the value's size out; a
    // value larger than the capacity fails and still reports its size.
    virtual bool QueryValue(RegHandle key, const std::string& name, std::uint32_t* type,
                            void* data, std::uint32_t* size) = 0;
    // RegEnumKeyExA: *length is the capacity in characters (terminator included)
    // in and the name's length out.
    virtual bool EnumKey(RegHandle key, std::uint32_t index, char* name, std::uint32_t* length) = 0;
    virtual bool DeleteKey(RegHandle parent, const std::string& path) = 0;
    // RegDeleteValueA; a value that is not there counts as deleted.
    virtual bool DeleteValue(RegHandle key, const std::string& name) = 0;
    virtual void CloseKey(RegHandle key) = 0;
};

// Closes a port key when it leaves scope; predefined roots are never closed.
class PortKey {
public:
    PortKey(RegistryPort& port, RegHandle key) : port_(&port), key_(key) {}
    PortKey(const PortKey&) = delete;
    PortKey& operator=(const PortKey&) = delete;
    ~PortKey() {
        if (key_ != 0 && !IsPredefinedRoot(key_)) port_->CloseKey(key_);
    }
    RegHandle get() const { return key_; }
    explicit operator bool() const { return key_ != 0; }

private:
    RegistryPort* port_;
    RegHandle key_;
};

}  // namespace suite
