#include "platform/registry/Registry.h"

#include <cstring>

#include "platform/device/SharedPerFile.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/text/Utf.h"

namespace tripora::platform {

namespace {

// The tables and the two roots, made in one transaction only when the hive is new:
// opening a hive that has them writes nothing, so it never waits for another
// process's write.
const char* const kCreate = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS reg_keys(
    id     INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES reg_keys(id) ON DELETE CASCADE,
    path   TEXT NOT NULL UNIQUE,   -- root and names, folded, joined with backslashes
    name   TEXT NOT NULL);         -- the key's own name as created
CREATE TABLE IF NOT EXISTS reg_values(
    key  INTEGER NOT NULL REFERENCES reg_keys(id) ON DELETE CASCADE,
    fold TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, fold));
INSERT OR IGNORE INTO reg_keys(id, parent, path, name) VALUES
    (1, NULL, 'hkey_local_machine', 'HKEY_LOCAL_MACHINE'),
    (2, NULL, 'hkey_classes_root', 'HKEY_CLASSES_ROOT');
COMMIT;
)sql";

int64_t rootId(RegRoot root) { return root == RegRoot::LocalMachine ? 1 : 2; }
const char* rootPath(RegRoot root) {
    return root == RegRoot::LocalMachine ? "hkey_local_machine" : "hkey_classes_root";
}

// Splits a key path into its names. A trailing backslash is allowed; a leading one,
// an empty name in the middle, a name over kMaxKeyNameLength characters, more than
// kMaxKeyDepth names or more than kMaxKeyPathLength characters in all are not.
bool splitPath(std::u16string_view path, std::vector<std::u16string>* names) {
    names->clear();
    if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    if (path.empty()) return true;
    if (path.size() > kMaxKeyPathLength) return false;
    size_t start = 0;
    while (true) {
        const size_t end = path.find(u'\\', start);
        auto name =
            path.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
        if (name.empty() || name.size() > kMaxKeyNameLength || names->size() == kMaxKeyDepth) return false;
        names->emplace_back(name);
        if (end == std::u16string_view::npos) return true;
        start = end + 1;
    }
}

std::string foldedPath(RegRoot root, const std::vector<std::u16string>& names, size_t count) {
    std::string path = rootPath(root);
    for (size_t i = 0; i < count; ++i) {
        path += '\\';
        path += text::toUtf8(text::foldCase(names[i]));
    }
    return path;
}

// The folded full path of a key in one pass, for the common case of opening a key
// that exists. False for a malformed path (see splitPath).
bool foldedPath(RegRoot root, std::u16string_view path, std::string* out) {
    for (char16_t c : path) {
        if (c >= 0x80) {
            // Beyond ASCII, names are converted whole (surrogate pairs stay together).
            std::vector<std::u16string> names;
            if (!splitPath(path, &names)) return false;
            *out = foldedPath(root, names, names.size());
            return true;
        }
    }
    if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    *out = rootPath(root);
    if (path.empty()) return true;
    if (path.size() > kMaxKeyPathLength) return false;
    out->push_back('\\');
    size_t nameLength = 0;
    size_t depth = 1;
    for (char16_t c : path) {
        if (c == u'\\') {
            if (nameLength == 0 || ++depth > kMaxKeyDepth) return false;
            nameLength = 0;
            out->push_back('\\');
        } else if (++nameLength > kMaxKeyNameLength) {
            return false;
        } else {
            out->push_back(static_cast<char>(text::foldCase(c)));
        }
    }
    return nameLength > 0;
}

// The key's id; 0 when there is no such key, kUnreadable when the hive could not be read
// (which says nothing about whether the key exists).
constexpr int64_t kUnreadable = -1;

int64_t findKey(SqliteConnection& db, const std::string& path) {
    SqliteStatement q(db, "SELECT id FROM reg_keys WHERE path = ?1");
    q.bind(1, path);
    const int rc = q.step();
    if (rc == SQLITE_ROW) return q.columnInt(0);
    return rc == SQLITE_DONE ? 0 : kUnreadable;
}

}  // namespace

RegistryHive::RegistryHive(std::unique_ptr<SqliteConnection> db) : m_db(std::move(db)) {}
RegistryHive::~RegistryHive() = default;

std::shared_ptr<RegistryHive> RegistryHive::open(const std::filesystem::path& file, std::string* error) {
    auto db = SqliteConnection::open(file, "", error);
    if (!db) return nullptr;
    bool exists = false;
    {
        SqliteStatement q(*db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'reg_values'");
        const int rc = q.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            if (error) *error = file.string() + ": " + sqlite3_errmsg(db->handle());
            return nullptr;
        }
        exists = rc == SQLITE_ROW;
    }
    if (!exists && !db->exec(kCreate)) {
        if (error) *error = file.string() + ": " + sqlite3_errmsg(db->handle());
        db->exec("ROLLBACK");
        return nullptr;
    }
    return std::shared_ptr<RegistryHive>(new RegistryHive(std::move(db)));
}

std::shared_ptr<RegistryHive> RegistryHive::device(std::string* error) {
    return openSharedInDirectory<RegistryHive>(deviceDirectory(), "registry.db", error);
}

std::shared_ptr<RegistryHive> RegistryHive::desktop(std::string* error) {
    return openSharedInDirectory<RegistryHive>(desktopDirectory(), "registry.db", error);
}

const std::filesystem::path& RegistryHive::file() const { return m_db->file(); }

RegStatus RegistryHive::openKey(RegRoot root, std::u16string_view path, RegKey* key) {
    std::string full;
    if (!foldedPath(root, path, &full)) return RegStatus::InvalidArgument;
    std::lock_guard lock(m_db->mutex());
    const int64_t id = findKey(*m_db, full);
    if (id == kUnreadable) return RegStatus::Failed;
    if (id == 0) return RegStatus::NotFound;
    key->m_hive = shared_from_this();
    key->m_id = id;
    return RegStatus::Ok;
}

RegStatus RegistryHive::createKey(RegRoot root, std::u16string_view path, RegKey* key, bool* created) {
    std::string full;
    if (!foldedPath(root, path, &full)) return RegStatus::InvalidArgument;
    std::lock_guard lock(m_db->mutex());
    if (created) *created = false;
    int64_t id = findKey(*m_db, full);
    if (id == kUnreadable) return RegStatus::Failed;
    if (id == 0) {
        // Create the missing keys from the root down, in one transaction.
        std::vector<std::u16string> names;
        splitPath(path, &names);
        if (!m_db->begin()) return RegStatus::Failed;
        int64_t parent = rootId(root);
        bool ok = true;
        bool madeLast = false;
        for (size_t i = 0; i < names.size() && ok; ++i) {
            const std::string prefix = foldedPath(root, names, i + 1);
            int64_t existing = findKey(*m_db, prefix);
            ok = existing != kUnreadable;
            if (ok && existing == 0) {
                SqliteStatement ins(*m_db, "INSERT INTO reg_keys(parent, path, name) VALUES(?1, ?2, ?3)");
                ins.bind(1, parent);
                ins.bind(2, prefix);
                ins.bind(3, text::toUtf8(names[i]));
                ok = ins.step() == SQLITE_DONE;
                existing = sqlite3_last_insert_rowid(m_db->handle());
                madeLast = i + 1 == names.size();
            }
            parent = existing;
        }
        if (!ok) {
            m_db->rollback();
            return RegStatus::Failed;
        }
        if (!m_db->commit()) return RegStatus::Failed;
        id = parent;
        if (created) *created = madeLast;
    }
    key->m_hive = shared_from_this();
    key->m_id = id;
    return RegStatus::Ok;
}

RegStatus RegistryHive::deleteKey(RegRoot root, std::u16string_view path) {
    std::string full;
    if (!foldedPath(root, path, &full) || full == rootPath(root)) return RegStatus::InvalidArgument;
    std::lock_guard lock(m_db->mutex());
    // The subtree is every path that starts with "full\": the range [full + '\', full + ']').
    SqliteStatement del(*m_db,
                        "DELETE FROM reg_keys WHERE path = ?1 OR (path >= ?1 || '\\' AND path < ?1 || ']')");
    del.bind(1, full);
    if (del.step() != SQLITE_DONE) return RegStatus::Failed;
    return sqlite3_changes(m_db->handle()) > 0 ? RegStatus::Ok : RegStatus::NotFound;
}

RegStatus RegKey::queryValue(std::u16string_view name, uint32_t* type, uint8_t* data, uint32_t* size) const {
    if (!m_hive) return RegStatus::Failed;
    auto& db = *m_hive->m_db;
    std::lock_guard lock(db.mutex());
    SqliteStatement q(db, "SELECT type, data FROM reg_values WHERE key = ?1 AND fold = ?2");
    q.bind(1, m_id);
    q.bind(2, text::toUtf8(text::foldCase(name)));
    const int rc = q.step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? RegStatus::NotFound : RegStatus::Failed;
    const auto bytes = static_cast<uint32_t>(q.columnBytes(1));
    if (type) *type = static_cast<uint32_t>(q.columnInt(0));
    const uint32_t capacity = size ? *size : 0;
    if (size) *size = bytes;
    if (!data) return RegStatus::Ok;
    if (bytes > capacity) return RegStatus::MoreData;
    if (bytes) std::memcpy(data, q.columnBlobData(1), bytes);
    return RegStatus::Ok;
}

RegStatus RegKey::setValue(std::u16string_view name, uint32_t type, const uint8_t* data,
                           uint32_t size) const {
    if (!m_hive) return RegStatus::Failed;
    auto& db = *m_hive->m_db;
    std::lock_guard lock(db.mutex());
    // The EXISTS guard makes a write to a key deleted meanwhile fail instead of
    // leaving an orphan value.
    SqliteStatement up(db,
                       "INSERT INTO reg_values(key, fold, name, type, data) "
                       "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM reg_keys WHERE id = ?1) "
                       "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    up.bind(1, m_id);
    up.bind(2, text::toUtf8(text::foldCase(name)));
    up.bind(3, text::toUtf8(name));
    up.bind(4, static_cast<int64_t>(type));
    up.bindBlob(5, data, size);
    if (up.step() != SQLITE_DONE) return RegStatus::Failed;
    return sqlite3_changes(db.handle()) > 0 ? RegStatus::Ok : RegStatus::NotFound;
}

RegStatus RegKey::deleteValue(std::u16string_view name) const {
    if (!m_hive) return RegStatus::Failed;
    auto& db = *m_hive->m_db;
    std::lock_guard lock(db.mutex());
    SqliteStatement del(db, "DELETE FROM reg_values WHERE key = ?1 AND fold = ?2");
    del.bind(1, m_id);
    del.bind(2, text::toUtf8(text::foldCase(name)));
    if (del.step() != SQLITE_DONE) return RegStatus::Failed;
    return sqlite3_changes(db.handle()) > 0 ? RegStatus::Ok : RegStatus::NotFound;
}

RegStatus RegKey::deleteValueIfUnchanged(std::u16string_view name, uint32_t type,
                                         const std::vector<uint8_t>& data) const {
    if (!m_hive) return RegStatus::Failed;
    auto& db = *m_hive->m_db;
    std::lock_guard lock(db.mutex());
    SqliteStatement del(db,
                        "DELETE FROM reg_values WHERE key = ?1 AND fold = ?2 AND type = ?3 AND data = ?4");
    del.bind(1, m_id);
    del.bind(2, text::toUtf8(text::foldCase(name)));
    del.bind(3, int64_t{type});
    del.bindBlob(4, data);
    if (del.step() != SQLITE_DONE) return RegStatus::Failed;
    return sqlite3_changes(db.handle()) > 0 ? RegStatus::Ok : RegStatus::NotFound;
}

RegStatus RegKey::fullPath(RegRoot* root, std::u16string* path) const {
    if (!m_hive) return RegStatus::Failed;
    auto& db = *m_hive->m_db;
    std::lock_guard lock(db.mutex());
    std::vector<std::string> names;
    int64_t id = m_id;
    while (true) {
        SqliteStatement q(db, "SELECT coalesce(parent, 0), name FROM reg_keys WHERE id = ?1");
        q.bind(1, id);
        const int rc = q.step();
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? RegStatus::NotFound : RegStatus::Failed;
        const int64_t parent = q.columnInt(0);
        if (parent == 0) break;  // a root
        names.emplace_back(q.columnText(1));
        id = parent;
    }
    *root = id == rootId(RegRoot::LocalMachine) ? RegRoot::LocalMachine : RegRoot::ClassesRoot;
    path->clear();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path->empty()) path->push_back(u'\\');
        *path += text::fromUtf8(*it);
    }
    return RegStatus::Ok;
}

RegStatus RegKey::subkeyPath(std::u16string_view path, RegRoot* root, std::u16string* full) const {
    if (const RegStatus s = fullPath(root, full); s != RegStatus::Ok) return s;
    if (path.empty() || path.front() == u'\\') return RegStatus::InvalidArgument;
    if (!full->empty()) full->push_back(u'\\');
    *full += path;
    return RegStatus::Ok;
}

RegStatus RegKey::location(std::filesystem::path* hiveFile, RegRoot* root, std::u16string* path) const {
    if (!m_hive) return RegStatus::InvalidArgument;
    if (const RegStatus s = fullPath(root, path); s != RegStatus::Ok) return s;
    *hiveFile = m_hive->file();
    return RegStatus::Ok;
}

RegStatus RegKey::createSubkey(std::u16string_view path, RegKey* key, bool* created) const {
    if (created) *created = false;
    RegRoot root{};
    std::u16string full;
    if (const RegStatus s = subkeyPath(path, &root, &full); s != RegStatus::Ok) return s;
    return m_hive->createKey(root, full, key, created);
}

RegStatus RegKey::openSubkey(std::u16string_view path, RegKey* key) const {
    RegRoot root{};
    std::u16string full;
    if (const RegStatus s = subkeyPath(path, &root, &full); s != RegStatus::Ok) return s;
    return m_hive->openKey(root, full, key);
}

RegStatus RegKey::subkeys(std::vector<std::u16string>* names) const {
    if (!m_hive) return RegStatus::Failed;
    auto& db = *m_hive->m_db;
    std::lock_guard lock(db.mutex());
    names->clear();
    SqliteStatement q(db, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY id");
    q.bind(1, m_id);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) names->push_back(text::fromUtf8(q.columnText(0)));
    return rc == SQLITE_DONE ? RegStatus::Ok : RegStatus::Failed;
}

RegStatus RegKey::values(std::vector<RegValue>* values) const {
    if (!m_hive) return RegStatus::Failed;
    auto& db = *m_hive->m_db;
    std::lock_guard lock(db.mutex());
    values->clear();
    SqliteStatement q(db, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY rowid");
    q.bind(1, m_id);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        values->push_back(
            {text::fromUtf8(q.columnText(0)), static_cast<uint32_t>(q.columnInt(1)), q.columnBlob(2)});
    }
    return rc == SQLITE_DONE ? RegStatus::Ok : RegStatus::Failed;
}

RegStatus RegKey::setDword(std::u16string_view name, uint32_t value) const {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return setValue(name, kRegDword, bytes, 4);
}

RegStatus RegKey::setString(std::u16string_view name, std::u16string_view value) const {
    std::vector<uint8_t> bytes;
    bytes.reserve((value.size() + 1) * 2);
    for (char16_t c : value) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return setValue(name, kRegString, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

RegStatus RegKey::setBinary(std::u16string_view name, const std::vector<uint8_t>& value) const {
    return setValue(name, kRegBinary, value.data(), static_cast<uint32_t>(value.size()));
}

uint32_t regDword(const std::vector<uint8_t>& data) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i) v |= static_cast<uint32_t>(data[i]) << (8 * i);
    return v;
}

std::u16string regString(const std::vector<uint8_t>& data) {
    std::u16string s;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}

}  // namespace tripora::platform
