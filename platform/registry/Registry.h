// The handheld's registry: a hive of keys with named DWORD, string and binary values.
//
// A hive is one SQLite file (the device's or the desktop's). Keys are backslash paths
// below a root (HKEY_LOCAL_MACHINE, and HKEY_CLASSES_ROOT on the desktop); key and
// value names compare without regard to case but keep the case they were created with.
// Strings are stored as UTF-16 with their terminating NUL, so their size in bytes is
// (length + 1) * 2, and a query with a buffer smaller than the value fails with
// MoreData, as the platform's does. Every operation is one transaction, so several
// processes can share a hive and a killed process never leaves half a write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tripora::platform {

class SqliteConnection;

enum class RegRoot : uint8_t { LocalMachine, ClassesRoot };

enum class RegStatus {
    Ok,
    NotFound,         // no such key or value
    MoreData,         // the caller's buffer is smaller than the value
    InvalidArgument,  // malformed key path, or one past the limits below
    Failed,           // the hive could not be read or written
};

// Key paths: names of 1 to kMaxKeyNameLength characters, at most kMaxKeyDepth of them
// and kMaxKeyPathLength characters in all below the root; anything else is
// InvalidArgument.
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxKeyDepth = 512;
inline constexpr size_t kMaxKeyPathLength = 4096;

// Value types, numbered as the platform numbers them.
inline constexpr uint32_t kRegString = 1;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

struct RegValue {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

class RegKey;

class RegistryHive final : public std::enable_shared_from_this<RegistryHive> {
public:
    // Opens (creating) the hive file. Null with a reason in *error when it cannot be used.
    static std::shared_ptr<RegistryHive> open(const std::filesystem::path& file, std::string* error);

    // The hive of the device directory of this process ("registry.db"), shared by all
    // users in the process. Null (with *error) when the directory cannot be used.
    static std::shared_ptr<RegistryHive> device(std::string* error = nullptr);
    // The desktop's hive, in the desktop directory.
    static std::shared_ptr<RegistryHive> desktop(std::string* error = nullptr);

    ~RegistryHive();

    // Opens a key, creating it and any missing parents. *created tells whether this
    // call created the key itself.
    RegStatus createKey(RegRoot root, std::u16string_view path, RegKey* key, bool* created = nullptr);
    RegStatus openKey(RegRoot root, std::u16string_view path, RegKey* key);
    // Deletes the key with all its subkeys and values. The root itself cannot be deleted.
    RegStatus deleteKey(RegRoot root, std::u16string_view path);

    const std::filesystem::path& file() const;

private:
    friend class RegKey;
    explicit RegistryHive(std::unique_ptr<SqliteConnection> db);

    std::unique_ptr<SqliteConnection> m_db;
};

// An open key. Holds only the hive and the key's identity; values are read from the
// hive on every call. A key deleted while open reports NotFound.
class RegKey final {
public:
    RegKey() = default;

    bool isOpen() const { return m_hive != nullptr; }
    void close() { m_hive.reset(); }

    // Reads a value into the caller's buffer. On entry *size is the buffer size in bytes;
    // on return it is the value's size. data may be null to ask for the size only.
    RegStatus queryValue(std::u16string_view name, uint32_t* type, uint8_t* data, uint32_t* size) const;
    RegStatus setValue(std::u16string_view name, uint32_t type, const uint8_t* data, uint32_t size) const;
    RegStatus deleteValue(std::u16string_view name) const;
    // Deletes the value only while it still holds exactly `data` of `type`, in one
    // transaction: a value that another process changed in the meantime stays (NotFound).
    RegStatus deleteValueIfUnchanged(std::u16string_view name, uint32_t type,
                                     const std::vector<uint8_t>& data) const;

    // Opens a key below this one (`path` relative to it), creating it and any missing
    // keys between; *created tells whether this call created the key itself. The same
    // rules for names apply as to a path below a root.
    RegStatus createSubkey(std::u16string_view path, RegKey* key, bool* created = nullptr) const;
    RegStatus openSubkey(std::u16string_view path, RegKey* key) const;

    // Subkey names and values, in the order they were created.
    RegStatus subkeys(std::vector<std::u16string>* names) const;
    RegStatus values(std::vector<RegValue>* values) const;

    // Conveniences over setValue for the three value types.
    RegStatus setDword(std::u16string_view name, uint32_t value) const;
    RegStatus setString(std::u16string_view name, std::u16string_view value) const;
    RegStatus setBinary(std::u16string_view name, const std::vector<uint8_t>& value) const;

    // Where the key lives: its hive's file, its root and its path below the root with the
    // names as created, so that another connection (another library's) can open it;
    // NotFound once the key is deleted, InvalidArgument for a key not open.
    RegStatus location(std::filesystem::path* hiveFile, RegRoot* root, std::u16string* path) const;

private:
    friend class RegistryHive;
    // This key's root and its path below the root with the names as created; NotFound
    // once the key is deleted.
    RegStatus fullPath(RegRoot* root, std::u16string* path) const;
    // The root and full path of `path` below this key; InvalidArgument for an empty or
    // rooted `path`.
    RegStatus subkeyPath(std::u16string_view path, RegRoot* root, std::u16string* full) const;

    std::shared_ptr<RegistryHive> m_hive;
    int64_t m_id = 0;
};

// Decodes a DWORD or string value's bytes (little-endian; UTF-16 up to the first NUL).
uint32_t regDword(const std::vector<uint8_t>& data);
std::u16string regString(const std::vector<uint8_t>& data);

}  // namespace tripora::platform
