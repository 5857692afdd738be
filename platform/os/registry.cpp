#include "platform/os/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/raw_file.h"
#include "platform/os/temp_file_name.h"

namespace plat {

namespace {

// The file, one line per record, every text hex-encoded ("-" when empty)
// so that names and data may hold any byte:
//   line 1  "qncorvel-settings 1"
//   K <root> <path>                       a key (roots need none)
//   V <root> <path> <kind> <name> <data>  a value of that key
constexpr const char* kHeader = "qncorvel-settings 1";

struct Value {
    std::string name;
    uint32_t kind = 0;
    std::string data;
};

struct Key {
    int32_t root = 0;
    std::string path;                    // as created
    std::map<std::string, Value> values; // by lower-case name
};

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Id(int32_t root, const std::string& path) {
    return std::to_string(root) + '\\' + Lower(path);
}

std::string Hex(const std::string& text) {
    if (text.empty())
        return "-";
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

bool Unhex(const std::string& text, std::string& out) {
    out.clear();
    if (text == "-")
        return true;
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long byte = std::strtol(pair.c_str(), &end, 16);
        if (*end)
            return false;
        out += static_cast<char>(byte);
    }
    return true;
}

// The whole tree, by Id. Roots are always there.
struct Tree {
    std::map<std::string, Key> keys;

    Key& Root(int32_t root) {
        Key& key = keys[Id(root, "")];
        key.root = root;
        return key;
    }
    Key* Find(int32_t root, const std::string& path) {
        if (path.empty())
            return &Root(root);
        auto it = keys.find(Id(root, path));
        return it == keys.end() ? nullptr : &it->second;
    }
    bool HasSubkeys(int32_t root, const std::string& path) const {
        const std::string prefix = path.empty() ? Id(root, "") : Id(root, path) + '\\';
        auto it = keys.upper_bound(prefix);
        return it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
    }
};

bool Load(Tree& tree) {
    for (int32_t root = 0; root < 4; ++root)
        (void)tree.Root(root);
    const std::string file = SettingsFilePath();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Only a file that is not there is an empty tree: one that cannot
        // be read is refused, so that no change is saved over it.
        struct stat info {};
        return ::stat(file.c_str(), &info) != 0 && errno == ENOENT;
    }
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string type, path, name, data;
        int32_t root = -1;
        fields >> type >> root >> path;
        std::string plainPath;
        if (root < 0 || root > 3 || !Unhex(path, plainPath))
            return false;
        Key* key = tree.Find(root, plainPath);
        if (!key) {
            key = &tree.keys[Id(root, plainPath)];
            key->root = root;
            key->path = plainPath;
        }
        if (type == "K")
            continue;
        uint32_t kind = 0;
        fields >> kind >> name >> data;
        Value value;
        value.kind = kind;
        if (type != "V" || !Unhex(name, value.name) || !Unhex(data, value.data))
            return false;
        key->values[Lower(value.name)] = value;
    }
    return true;
}

bool MakeParents(const std::string& file) {
    for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1)) {
        const std::string dir = file.substr(0, at);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The tree in the file's text form: a header line, then a line per key and
// per value.
std::string Text(const Tree& tree) {
    std::ostringstream out;
    out << kHeader << '\n';
    for (const auto& [id, key] : tree.keys) {
        out << "K " << key.root << ' ' << Hex(key.path) << '\n';
        for (const auto& [lower, value] : key.values)
            out << "V " << key.root << ' ' << Hex(key.path) << ' ' << value.kind << ' ' << Hex(value.name)
                << ' ' << Hex(value.data) << '\n';
    }
    return out.str();
}

// Written beside the file, synced, moved over it and its folder synced:
// true only when the new settings are on the disk; on a failure before the
// move the old file stays as it was.
bool Save(const Tree& tree) {
    const std::string file = SettingsFilePath();
    if (!MakeParents(file))
        return false;
    std::string temporary = file + ".new" + std::to_string(::getpid());
    // Made anew, never through a link or over a file left there.
    const int made = CreateBeside(temporary, file);
    if (made < 0)
        return false;
    const std::string text = Text(tree);
    bool ok = RawWriteAll(made, text.data(), text.size()) && RawSync(made);
    ok = RawClose(made) == 0 && ok;
    if (!ok || !ReplaceKeepingMode(temporary.c_str(), file.c_str())) {
        std::remove(temporary.c_str());
        return false;
    }
    return RawSyncFolderOf(file.c_str());
}

std::string Below(const SettingsKey& parent, const std::string& name) {
    return parent.path.empty() ? name : parent.path + '\\' + name;
}

bool Valid(const SettingsKey& key) {
    return key.root >= 0 && key.root <= 3;
}

} // namespace

std::string SettingsFilePath() {
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/qncorvel/settings.reg";
}

bool SettingsRootKey(int32_t root, SettingsKey& out) {
    if (root < 0 || root > 3)
        return false;
    out = SettingsKey{root, std::string()};
    return true;
}

bool SettingsOpen(const SettingsKey& parent, const std::string& name, SettingsKey& out) {
    Tree tree;
    if (!Valid(parent) || name.empty() || !Load(tree))
        return false;
    const Key* key = tree.Find(parent.root, Below(parent, name));
    if (!key || !tree.Find(parent.root, parent.path))
        return false;
    out = SettingsKey{parent.root, key->path};
    return true;
}

bool SettingsCreate(const SettingsKey& parent, const std::string& name, SettingsKey& out) {
    Tree tree;
    if (!Valid(parent) || name.empty() || !Load(tree))
        return false;
    const Key* above = tree.Find(parent.root, parent.path);
    if (!above)
        return false;
    const std::string path = (above->path.empty() ? name : above->path + '\\' + name);
    if (const Key* key = tree.Find(parent.root, path)) {
        out = SettingsKey{parent.root, key->path};
        return true;
    }
    Key& key = tree.keys[Id(parent.root, path)];
    key.root = parent.root;
    key.path = path;
    if (!Save(tree))
        return false;
    out = SettingsKey{parent.root, path};
    return true;
}

bool SettingsQuery(const SettingsKey& key, const std::string& name, uint32_t& kind, std::string& data) {
    Tree tree;
    if (!Valid(key) || !Load(tree))
        return false;
    const Key* found = tree.Find(key.root, key.path);
    if (!found)
        return false;
    auto it = found->values.find(Lower(name));
    if (it == found->values.end())
        return false;
    kind = it->second.kind;
    data = it->second.data;
    return true;
}

bool SettingsSet(const SettingsKey& key, const std::string& name, uint32_t kind, const std::string& data) {
    Tree tree;
    if (!Valid(key) || !Load(tree))
        return false;
    Key* found = tree.Find(key.root, key.path);
    if (!found)
        return false;
    Value& value = found->values[Lower(name)];
    if (value.name.empty())
        value.name = name;
    value.kind = kind;
    value.data = data;
    return Save(tree);
}

bool SettingsDeleteKey(const SettingsKey& parent, const std::string& name) {
    Tree tree;
    if (!Valid(parent) || name.empty() || !Load(tree))
        return false;
    const std::string path = Below(parent, name);
    if (!tree.Find(parent.root, path) || tree.HasSubkeys(parent.root, path))
        return false;
    tree.keys.erase(Id(parent.root, path));
    return Save(tree);
}

bool SettingsDeleteValue(const SettingsKey& key, const std::string& name) {
    Tree tree;
    if (!Valid(key) || !Load(tree))
        return false;
    Key* found = tree.Find(key.root, key.path);
    if (!found || found->values.erase(Lower(name)) == 0)
        return false;
    return Save(tree);
}

} // namespace plat
