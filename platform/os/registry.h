#pragma once

#include <cstdint>
#include <string>

// The settings tree: keys below four roots, each key holding subkeys and
// named values of three kinds. It is the least form of a system registry:
// one file per user ($XDG_CONFIG_HOME/qncorvel/settings.reg, else
// ~/.config/...), read before each operation and rewritten whole after
// each change: written and synced beside it, then moved over it and its
// folder synced, so neither a reader nor a power cut ever meets half a
// file, and a change that answers true is on the disk.
// Key and value names compare without regard to ASCII letter case and keep
// the case they were created with. GUI thread only: there is no locking
// between processes, the last writer wins.
namespace plat {

enum SettingsRoot : int32_t {
    kSettingsClassesRoot = 0,
    kSettingsCurrentUser = 1,
    kSettingsLocalMachine = 2,
    kSettingsUsers = 3,
};

// Value kinds, numbered as the registry numbers them.
enum SettingsKind : uint32_t {
    kSettingsText = 1,         // REG_SZ
    kSettingsExpandedText = 2, // REG_EXPAND_SZ
    kSettingsNumber = 4,       // REG_DWORD, 4 bytes little-endian
};

// An open key: the root and the path of names below it ('\' between
// them, as the tree stores it). A default-constructed key is no key.
struct SettingsKey {
    int32_t root = -1;
    std::string path; // empty for the root itself
    bool IsRoot() const { return root >= 0 && path.empty(); }
};

// The root's key; false for a root number outside the four.
[[nodiscard]] bool SettingsRootKey(int32_t root, SettingsKey& out);
// Opens the existing subkey name of parent; false when there is none.
[[nodiscard]] bool SettingsOpen(const SettingsKey& parent, const std::string& name, SettingsKey& out);
// Opens the subkey, creating it when it is missing; false when the name is
// empty or the file cannot be written.
[[nodiscard]] bool SettingsCreate(const SettingsKey& parent, const std::string& name, SettingsKey& out);
// Reads the value name of the key (empty name: the key's default value);
// false when the key or the value is missing.
[[nodiscard]] bool SettingsQuery(const SettingsKey& key, const std::string& name, uint32_t& kind,
                                 std::string& data);
// Stores the value (replacing one of the same name); false when the key is
// gone or the file cannot be written.
[[nodiscard]] bool SettingsSet(const SettingsKey& key, const std::string& name, uint32_t kind,
                               const std::string& data);
// Deletes the subkey name of parent with its values; false when it is
// missing or has subkeys of its own.
[[nodiscard]] bool SettingsDeleteKey(const SettingsKey& parent, const std::string& name);
// Deletes the value name of the key; false when it is missing.
[[nodiscard]] bool SettingsDeleteValue(const SettingsKey& key, const std::string& name);

// The file the tree lives in.
std::string SettingsFilePath();

} // namespace plat
