#include "platform/objectstore/ObjectStore.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "platform/device/SharedPerFile.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/text/Utf.h"

namespace tripora::platform {

namespace {

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS os_databases(
    id    INTEGER PRIMARY KEY,
    name  TEXT NOT NULL UNIQUE COLLATE NOCASE,
    type  INTEGER NOT NULL,
    nsort INTEGER NOT NULL,
    s1kind INTEGER, s1id INTEGER, s1flags INTEGER,
    s2kind INTEGER, s2id INTEGER, s2flags INTEGER);
CREATE TABLE IF NOT EXISTS os_records(
    id    INTEGER PRIMARY KEY,     -- the record id
    db    INTEGER NOT NULL REFERENCES os_databases(id) ON DELETE CASCADE,
    k1    BLOB NOT NULL,           -- sort key of the first sort property (sortKeyFor)
    k2    BLOB NOT NULL,           -- sort key of the second
    props BLOB NOT NULL);          -- Record::encode()

CREATE INDEX IF NOT EXISTS os_records_k1 ON os_records(db, k1);
CREATE INDEX IF NOT EXISTS os_records_k2 ON os_records(db, k2);
)sql";

constexpr uint32_t kSupportedSortFlags = kSortCaseInsensitive | kSortGeneric;

void putBigEndian16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Maps a double to 8 bytes whose unsigned big-endian order is the numeric order.
void putOrderedDouble(std::vector<uint8_t>& out, double d) {
    if (d == 0) d = 0;  // -0 and +0 are the same key
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bits = (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Copies a blob column into a buffer that keeps its capacity from row to row.
void assignBlob(const SqliteStatement& q, int column, std::vector<uint8_t>* out) {
    const uint8_t* p = q.columnBlobData(column);
    out->assign(p, p + (p ? q.columnBytes(column) : 0));
}

bool sameValue(const Property* stored, const Property& wanted) {
    return stored && stored->value == wanted.value;
}

bool isKnownKind(int64_t kind) {
    return kind >= int64_t(PropKind::String) && kind <= int64_t(PropKind::Blob);
}

bool isIntegerIn(const SqliteStatement& q, int column, int64_t low, int64_t high) {
    if (sqlite3_column_type(q.get(), column) != SQLITE_INTEGER) return false;
    const int64_t v = q.columnInt(column);
    return v >= low && v <= high;
}

// The columns of os_databases that describe a database, in the order readDatabaseRow
// takes them.
constexpr const char* kDatabaseColumns =
    "id, name, type, nsort, s1kind, s1id, s1flags, s2kind, s2id, s2flags";

// Reads one row of os_databases (columns as kDatabaseColumns). False, with the reason,
// when the row describes what no database can be: the file is then damaged.
bool readDatabaseRow(const SqliteStatement& q, int64_t* id, DatabaseInfo* info, std::string* why) {
    const auto bad = [&](const std::string& what) {
        *why = "database row " + std::to_string(q.columnInt(0)) + " has " + what;
        return false;
    };
    if (sqlite3_column_type(q.get(), 0) != SQLITE_INTEGER) return bad("an id that is not a number");
    if (sqlite3_column_type(q.get(), 1) != SQLITE_TEXT || q.columnBytes(1) == 0 ||
        static_cast<size_t>(q.columnBytes(1)) > kMaxDatabaseName) {
        return bad("no name, or one that is not text or too long");
    }
    if (!isIntegerIn(q, 2, 0, UINT32_MAX)) return bad("a type number out of range");
    if (!isIntegerIn(q, 3, 0, 2)) return bad("a sort property count other than 0, 1 or 2");
    const int count = static_cast<int>(q.columnInt(3));
    info->sorts.clear();
    for (int i = 0; i < count; ++i) {
        const int c = 4 + 3 * i;
        if (!isIntegerIn(q, c, 0, UINT8_MAX) || !isKnownKind(q.columnInt(c)) ||
            !isIntegerIn(q, c + 1, 0, UINT16_MAX) || !isIntegerIn(q, c + 2, 0, UINT32_MAX) ||
            (q.columnInt(c + 2) & ~int64_t{kSupportedSortFlags}) != 0) {
            return bad("a sort property of an unknown kind, id or flags");
        }
        info->sorts.push_back({static_cast<PropKind>(q.columnInt(c)),
                               static_cast<uint16_t>(q.columnInt(c + 1)),
                               static_cast<uint32_t>(q.columnInt(c + 2))});
    }
    *id = q.columnInt(0);
    info->name = text::fromUtf8(q.columnText(1));
    info->type = static_cast<uint32_t>(q.columnInt(2));
    return true;
}

// The schema as this code makes it: the file's must be exactly that, so that no view,
// trigger or column of another kind stands where the store expects its tables.
using SchemaRows = std::vector<std::array<std::string, 4>>;

SchemaRows schemaOf(sqlite3* db, int* rc) {
    SchemaRows rows;
    sqlite3_stmt* q = nullptr;
    *rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name",
                             -1, &q, nullptr);
    while (q && (*rc = sqlite3_step(q)) == SQLITE_ROW) {
        std::array<std::string, 4> row;
        for (int i = 0; i < 4; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q, i));
            row[i] = text ? text : "";
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(q);
    if (*rc == SQLITE_DONE) *rc = SQLITE_OK;
    return rows;
}

const SchemaRows& expectedSchema() {
    static const SchemaRows rows = [] {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        int rc;
        SchemaRows r = schemaOf(db, &rc);
        sqlite3_close(db);
        return r;
    }();
    return rows;
}

// Runs one query of the open check; SQLITE_OK, or the error the file gave.
int eachRow(sqlite3* db, const char* sql, const std::function<bool(const SqliteStatement&)>& row) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    {
        SqliteStatement q(stmt);
        while ((rc = q.step()) == SQLITE_ROW) {
            if (!row(q)) {
                rc = SQLITE_CORRUPT;
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The check of a store file at open: its schema is ours, its pages are sound, every
// database row is possible and every record id is one the store can hand out.
int checkStoreFile(sqlite3* db, std::string* why) {
    int rc;
    if (schemaOf(db, &rc) != expectedSchema()) {
        if (rc != SQLITE_OK) return rc;
        *why = "its tables are not those of an object store";
        return SQLITE_CORRUPT;
    }
    rc = eachRow(db, "PRAGMA quick_check(1)", [&](const SqliteStatement& q) {
        if (q.columnText(0) == "ok") return true;
        *why = std::string(q.columnText(0));
        return false;
    });
    if (rc != SQLITE_OK) return rc;
    const std::string rows = std::string("SELECT ") + kDatabaseColumns + " FROM os_databases";
    rc = eachRow(db, rows.c_str(), [&](const SqliteStatement& q) {
        int64_t id;
        DatabaseInfo info;
        return readDatabaseRow(q, &id, &info, why);
    });
    if (rc != SQLITE_OK) return rc;
    return eachRow(db, "SELECT (SELECT min(id) FROM os_records), (SELECT max(id) FROM os_records)",
                   [&](const SqliteStatement& q) {
                       if (sqlite3_column_type(q.get(), 0) == SQLITE_NULL) return true;  // no records
                       if (q.columnInt(0) >= 1 && q.columnInt(1) <= kLastRecordId) return true;
                       *why = "a record id out of range";
                       return false;
                   });
}

}  // namespace

std::vector<uint8_t> sortKeyFor(const Property* property, uint32_t flags) {
    std::vector<uint8_t> key;
    if (!property) return key;
    const auto& v = property->value;
    switch (property->kind()) {
        case PropKind::String: {
            const auto& s = std::get<std::u16string>(v);
            key.reserve(1 + 2 * s.size());
            key.push_back(2);
            const bool fold = (flags & kSupportedSortFlags) != 0;
            for (char16_t c : s) putBigEndian16(key, fold ? text::foldCase(c) : c);
            break;
        }
        case PropKind::Blob: {
            const auto& b = std::get<std::vector<uint8_t>>(v);
            key.resize(1 + b.size());
            key[0] = 3;
            std::copy(b.begin(), b.end(), key.begin() + 1);
            break;
        }
        default: {
            double d = 0;
            std::visit(
                [&](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_arithmetic_v<T>) d = static_cast<double>(x);
                },
                v);
            key.reserve(9);
            key.push_back(1);
            putOrderedDouble(key, d);
            break;
        }
    }
    return key;
}

// ---- ObjectStore ----

ObjectStore::ObjectStore(std::unique_ptr<SqliteConnection> db) : m_db(std::move(db)) {}
ObjectStore::~ObjectStore() = default;

std::shared_ptr<ObjectStore> ObjectStore::open(const std::filesystem::path& file, std::string* error,
                                               OnDamage onDamage, bool* damaged) {
    auto db = SqliteConnection::open(file, kSchema, error,
                                     onDamage == OnDamage::Report ? SqliteConnection::OnDamage::Report
                                                                  : SqliteConnection::OnDamage::MoveAside,
                                     checkStoreFile, damaged);
    if (!db) return nullptr;
    return std::shared_ptr<ObjectStore>(new ObjectStore(std::move(db)));
}

std::shared_ptr<ObjectStore> ObjectStore::device(std::string* error, OnDamage onDamage, bool* damaged) {
    if (damaged) *damaged = false;
    return openSharedInDirectory<ObjectStore>(
        deviceDirectory(), "objectstore.db", error,
        [onDamage, damaged](const std::filesystem::path& file, std::string* why) {
            return open(file, why, onDamage, damaged);
        });
}

std::string ObjectStore::lastError() const {
    std::lock_guard lock(m_db->mutex());
    return m_db->lastError();
}

const std::filesystem::path& ObjectStore::file() const { return m_db->file(); }

uint64_t ObjectStore::changeStamp() {
    std::lock_guard lock(m_db->mutex());
    sqlite3_stmt* q = m_db->statement("PRAGMA data_version");
    if (!q) return 0;
    uint64_t stamp = 0;
    if (sqlite3_step(q) == SQLITE_ROW) stamp = static_cast<uint64_t>(sqlite3_column_int64(q, 0));
    sqlite3_reset(q);
    return stamp;
}

bool ObjectStore::exists(std::u16string_view name) {
    std::lock_guard lock(m_db->mutex());
    SqliteStatement q(*m_db, "SELECT 1 FROM os_databases WHERE name = ?1");
    q.bind(1, text::toUtf8(name));
    return m_db->noteError(q.step()) == SQLITE_ROW;
}

bool ObjectStore::create(std::u16string_view name, uint32_t type, const std::vector<SortSpec>& sorts) {
    std::lock_guard lock(m_db->mutex());
    const auto refuse = [&](const char* why) {
        m_db->noteError(why);
        return false;
    };
    if (name.empty() || text::toUtf8(name).size() > kMaxDatabaseName)
        return refuse("no name, or one too long");
    if (sorts.size() > 2) return refuse("more than two sort properties");
    for (const auto& s : sorts) {
        if ((s.flags & ~kSupportedSortFlags) || !isKnownKind(int64_t(s.kind)))
            return refuse("a sort property not supported");
    }
    SqliteStatement ins(
        *m_db,
        "INSERT INTO os_databases(name, type, nsort, s1kind, s1id, s1flags, s2kind, s2id, s2flags) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    ins.bind(1, text::toUtf8(name));
    ins.bind(2, static_cast<int64_t>(type));
    ins.bind(3, static_cast<int64_t>(sorts.size()));
    for (size_t i = 0; i < sorts.size(); ++i) {
        ins.bind(4 + 3 * static_cast<int>(i), static_cast<int64_t>(sorts[i].kind));
        ins.bind(5 + 3 * static_cast<int>(i), static_cast<int64_t>(sorts[i].id));
        ins.bind(6 + 3 * static_cast<int>(i), static_cast<int64_t>(sorts[i].flags));
    }
    return m_db->noteError(ins.step()) == SQLITE_DONE;
}

std::vector<DatabaseInfo> ObjectStore::databases(bool* ok) {
    std::lock_guard lock(m_db->mutex());
    std::vector<DatabaseInfo> out;
    SqliteStatement q(*m_db,
                      std::string("SELECT ") + kDatabaseColumns +
                          ", (SELECT count(*) FROM os_records r WHERE r.db = d.id) FROM os_databases d "
                          "ORDER BY name");
    int rc;
    std::string why;
    while ((rc = q.step()) == SQLITE_ROW) {
        DatabaseInfo info;
        int64_t id;
        if (!readDatabaseRow(q, &id, &info, &why)) {
            m_db->noteError(file().string() + " is damaged: " + why);
            rc = SQLITE_CORRUPT;
            break;
        }
        info.records = static_cast<uint32_t>(q.columnInt(10));
        out.push_back(std::move(info));
    }
    if (rc != SQLITE_CORRUPT) m_db->noteError(rc);
    if (ok) *ok = rc == SQLITE_DONE;
    return out;
}

ObjectStore::Transaction::Transaction(ObjectStore& store) : m_store(store), m_lock(store.m_db->mutex()) {
    m_active = m_store.m_db->begin();
}

ObjectStore::Transaction::~Transaction() {
    if (m_active) m_store.m_db->rollback();
}

bool ObjectStore::Transaction::commit() {
    if (!m_active) return false;
    m_active = false;
    return m_store.m_db->commit();
}

// ---- Database ----

bool Database::open(std::shared_ptr<ObjectStore> store, std::u16string_view name, const SortSpec* sort) {
    close();
    m_error.clear();
    if (!store) return false;
    auto& db = *store->m_db;
    std::lock_guard lock(db.mutex());
    SqliteStatement q(db, std::string("SELECT ") + kDatabaseColumns + " FROM os_databases WHERE name = ?1");
    q.bind(1, text::toUtf8(name));
    const int rc = q.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) m_error = (db.noteError(rc), db.lastError());
        return false;
    }
    DatabaseInfo info;
    int64_t dbId;
    std::string why;
    if (!readDatabaseRow(q, &dbId, &info, &why)) {
        m_error = store->file().string() + " is damaged: " + why;
        db.noteError(m_error);
        return false;
    }
    std::vector<SortSpec> sorts = std::move(info.sorts);
    int slot = -1;
    if (sort) {
        for (size_t i = 0; i < sorts.size(); ++i) {
            if (sorts[i].id == sort->id && sorts[i].kind == sort->kind) slot = static_cast<int>(i);
        }
        if (slot < 0) return false;
    }
    m_store = std::move(store);
    m_dbId = dbId;
    m_type = info.type;
    m_sorts = std::move(sorts);
    m_sortSlot = slot;
    return true;
}

void Database::close() {
    m_store.reset();
    m_dbId = 0;
    m_statements.fill(nullptr);
    m_current = kNoRecord;
    m_positioned = false;
    forgetRow();
}

// The row just read stays valid only within this transaction and while this connection
// changes nothing: other processes cannot write while the transaction holds the lock.
void Database::rememberRowState(SqliteConnection& db) {
    m_rowChanges = db.inTransaction() ? sqlite3_total_changes64(db.handle()) : -1;
    m_rowTransaction = db.transactionSerial();
}

void Database::forgetRow() {
    m_rowId = kNoRecord;
    m_rowChanges = -1;
}

RecordId Database::fail(int rc) {
    auto& db = *m_store->m_db;
    db.noteError(rc);
    m_error = db.lastError();
    if (m_error.empty()) m_error = sqlite3_errstr(rc);
    return kNoRecord;
}

RecordId Database::fail(std::string reason) {
    m_error = std::move(reason);
    m_store->m_db->noteError(m_error);
    return kNoRecord;
}

bool Database::deleteDatabase() {
    m_error.clear();
    if (!m_store) return false;
    auto& db = *m_store->m_db;
    std::lock_guard lock(db.mutex());
    SqliteStatement del(db, "DELETE FROM os_databases WHERE id = ?1");
    del.bind(1, m_dbId);
    const int rc = del.step();
    if (rc != SQLITE_DONE) fail(rc);
    const bool ok = rc == SQLITE_DONE && sqlite3_changes(db.handle()) > 0;
    close();
    return ok;
}

// The indexed column that seeks order by. Without a sort property, records come in id
// order: a database with fewer than two sort properties has an always-empty key
// column whose (db, key, id) index gives exactly that order; only a database with two
// sort properties opened without one walks the table itself.
std::string Database::orderColumn() const {
    if (m_sortSlot >= 0) return m_sortSlot == 0 ? "k1" : "k2";
    if (m_sorts.size() < 2) return m_sorts.empty() ? "k1" : "k2";
    return "x''";
}

sqlite3_stmt* Database::statement(Query query) {
    if (m_statements[query]) return m_statements[query];
    const std::string col = orderColumn();
    const bool byId = col == "x''";
    // Positioning queries: ?1 the database, ?2 and ?3 the position's key and id, ?4 an
    // offset, ?5 a value's key. They return the row with its keys and properties.
    const std::string select = "SELECT id, k1, k2, props FROM os_records WHERE db = ?1";
    const std::string order = byId ? " ORDER BY id LIMIT 1" : " ORDER BY " + col + ", id LIMIT 1";
    const std::string after = byId ? " AND id > ?3" : " AND (" + col + ", id) > (?2, ?3)";
    std::string sql;
    switch (query) {
        case kIndex: sql = select + order + " OFFSET ?4"; break;
        case kNext: sql = select + after + order; break;
        case kRecord: sql = select + " AND id = ?3"; break;
        case kValueFirst: sql = select + " AND " + col + " = ?5" + order; break;
        case kValueNext: sql = select + " AND " + col + " = ?5" + after + order; break;
        case kRead: sql = "SELECT props, k1, k2 FROM os_records WHERE id = ?1 AND db = ?2"; break;
        case kUpdate: sql = "UPDATE os_records SET k1 = ?1, k2 = ?2, props = ?3 WHERE id = ?4 AND db = ?5"; break;
        case kUpdateProps:
            sql = "UPDATE os_records SET props = ?3 WHERE id = ?4 AND db = ?5 AND k1 = ?1 AND k2 = ?2";
            break;
        case kInsert: sql = "INSERT INTO os_records(db, k1, k2, props) VALUES(?1, ?2, ?3, ?4)"; break;
        case kDelete: sql = "DELETE FROM os_records WHERE id = ?1 AND db = ?2"; break;
        case kCount: sql = "SELECT count(*) FROM os_records WHERE db = ?1"; break;
        case kQueryCount: break;
    }
    m_statements[query] = m_store->m_db->statement(sql);
    return m_statements[query];
}

uint32_t Database::recordCount() {
    m_error.clear();
    if (!m_store) return 0;
    std::lock_guard lock(m_store->m_db->mutex());
    SqliteStatement q(statement(kCount));
    q.bind(1, m_dbId);
    const int rc = q.step();
    if (rc != SQLITE_ROW) return fail(rc);
    return static_cast<uint32_t>(q.columnInt(0));
}

// Runs one positioning query; the row it finds becomes current.
RecordId Database::moveTo(Query query, uint32_t offset, const std::vector<uint8_t>* value, RecordId id) {
    m_error.clear();
    if (!m_store) return kNoRecord;
    auto& db = *m_store->m_db;
    std::lock_guard lock(db.mutex());
    SqliteStatement q(statement(query));
    q.bind(1, m_dbId);
    if (query == kNext || query == kValueNext) {
        q.bindBlob(2, m_positionKey);
        q.bind(3, static_cast<int64_t>(m_positionId));
    }
    if (query == kRecord) q.bind(3, static_cast<int64_t>(id));
    if (query == kIndex) q.bind(4, static_cast<int64_t>(offset));
    if (value) q.bindBlob(5, *value);
    const int rc = q.step();
    if (rc != SQLITE_ROW) {
        m_current = kNoRecord;
        return rc == SQLITE_DONE ? kNoRecord : fail(rc);
    }
    // A row must be stored as this code stores it: walks rely on the key columns of
    // missing sort properties being empty, or they would visit rows again and again.
    const int64_t rowId = q.columnInt(0);
    bool sound = rowId >= 1 && rowId <= kLastRecordId;
    for (int column = 1; column <= 3; ++column) {
        sound = sound && sqlite3_column_type(q.get(), column) == SQLITE_BLOB;
    }
    for (size_t unused = m_sorts.size(); unused < 2; ++unused) {
        sound = sound && q.columnBytes(1 + static_cast<int>(unused)) == 0;
    }
    if (!sound) {
        m_current = kNoRecord;
        return fail(m_store->file().string() + " is damaged: record " + std::to_string(rowId) +
                    " is not stored as records are");
    }
    m_current = static_cast<RecordId>(q.columnInt(0));
    m_positioned = true;
    m_positionId = m_current;
    m_rowId = m_current;
    assignBlob(q, 1, &m_rowKeys[0]);
    assignBlob(q, 2, &m_rowKeys[1]);
    assignBlob(q, 3, &m_rowProps);
    if (m_sortSlot >= 0) {
        m_positionKey = m_rowKeys[m_sortSlot];
    } else {
        m_positionKey.clear();  // the order column is an always-empty one, or the id itself
    }
    rememberRowState(db);
    return m_current;
}

RecordId Database::seekToIndex(uint32_t index) { return moveTo(kIndex, index, nullptr); }

RecordId Database::seekNext() {
    if (!m_positioned) return seekToIndex(0);
    const RecordId id = moveTo(kNext, 0, nullptr);
    if (id == kNoRecord) m_current = kNoRecord;
    return id;
}

bool Database::seekToRecord(RecordId id) {
    if (id == kNoRecord) return false;
    return moveTo(kRecord, 0, nullptr, id) != kNoRecord;
}

RecordId Database::scanForValue(const Property& value, bool fromStart) {
    RecordId id = fromStart ? seekToIndex(0) : seekNext();
    Record record;
    while (id != kNoRecord) {
        if (readCurrent(record) && sameValue(record.find(value.id), value)) return id;
        if (!m_error.empty()) return kNoRecord;
        id = seekNext();
    }
    return kNoRecord;
}

RecordId Database::seekValueFirst(const Property& value) {
    if (m_sortSlot >= 0 && m_sorts[m_sortSlot].id == value.id) {
        const auto key = sortKeyFor(&value, m_sorts[m_sortSlot].flags);
        return moveTo(kValueFirst, 0, &key);
    }
    return scanForValue(value, true);
}

RecordId Database::seekValueNext(const Property& value) {
    if (m_sortSlot >= 0 && m_sorts[m_sortSlot].id == value.id) {
        const auto key = sortKeyFor(&value, m_sorts[m_sortSlot].flags);
        if (!m_positioned) return seekValueFirst(value);
        const RecordId id = moveTo(kValueNext, 0, &key);
        if (id == kNoRecord) m_current = kNoRecord;
        return id;
    }
    return scanForValue(value, false);
}

bool Database::readCurrent(Record& record) {
    m_error.clear();
    if (!m_store || m_current == kNoRecord) return false;
    auto& db = *m_store->m_db;
    std::lock_guard lock(db.mutex());
    const bool fresh = m_rowId == m_current && m_rowChanges >= 0 && db.inTransaction() &&
                       m_rowTransaction == db.transactionSerial() &&
                       m_rowChanges == sqlite3_total_changes64(db.handle());
    if (!fresh) {
        SqliteStatement q(statement(kRead));
        q.bind(1, static_cast<int64_t>(m_current));
        q.bind(2, m_dbId);
        const int rc = q.step();
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? false : fail(rc);
        if (sqlite3_column_type(q.get(), 0) != SQLITE_BLOB) {
            return fail(m_store->file().string() + " is damaged: record " + std::to_string(m_current) +
                        " is not stored as records are");
        }
        m_rowId = m_current;
        assignBlob(q, 0, &m_rowProps);
        assignBlob(q, 1, &m_rowKeys[0]);
        assignBlob(q, 2, &m_rowKeys[1]);
        rememberRowState(db);
    }
    if (!record.decode(m_rowProps.data(), m_rowProps.size())) {
        forgetRow();
        return fail(m_store->file().string() + " is damaged: record " + std::to_string(m_current) +
                    " cannot be read");
    }
    record.setId(m_current);
    return true;
}

RecordId Database::write(const Record& record, WriteMode mode) {
    m_error.clear();
    if (!m_store) return kNoRecord;
    auto& db = *m_store->m_db;
    std::lock_guard lock(db.mutex());
    std::vector<uint8_t> keys[2];
    for (size_t i = 0; i < m_sorts.size(); ++i) keys[i] = sortKeyFor(record.find(m_sorts[i].id), m_sorts[i].flags);
    const auto props = record.encode();
    const RecordId known = m_rowId;
    forgetRow();

    if (mode == WriteMode::Replace) {
        if (m_current == kNoRecord) return kNoRecord;
        // With the sort keys unchanged only the properties are written, so the indexes
        // stay untouched; the keys in the WHERE clause make sure they really are unchanged.
        const bool sameKeys = known == m_current && keys[0] == m_rowKeys[0] && keys[1] == m_rowKeys[1];
        int changed = 0;
        for (Query q : {kUpdateProps, kUpdate}) {
            if (q == kUpdateProps && !sameKeys) continue;
            SqliteStatement up(statement(q));
            up.bindBlob(1, keys[0]);
            up.bindBlob(2, keys[1]);
            up.bindBlob(3, props);
            up.bind(4, static_cast<int64_t>(m_current));
            up.bind(5, m_dbId);
            const int rc = up.step();
            if (rc != SQLITE_DONE) return fail(rc);
            changed = sqlite3_changes(db.handle());
            if (changed) break;
        }
        if (!changed) return kNoRecord;
        if (m_sortSlot >= 0) m_positionKey = keys[m_sortSlot];
        return m_current;
    }

    if (!db.begin()) return fail(db.lastError().empty() ? "the store cannot be written" : db.lastError());
    {
        SqliteStatement ins(statement(kInsert));
        ins.bind(1, m_dbId);
        ins.bindBlob(2, keys[0]);
        ins.bindBlob(3, keys[1]);
        ins.bindBlob(4, props);
        const int rc = ins.step();
        if (rc != SQLITE_DONE) {
            fail(rc);
            db.rollback();
            return kNoRecord;
        }
    }
    int64_t id = sqlite3_last_insert_rowid(db.handle());
    if (id > kLastRecordId) {
        // Ids run upwards; after the last usable one, reuse the lowest free id.
        SqliteStatement gap(db,
                            "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM os_records WHERE id = 1) THEN 1 ELSE "
                            "(SELECT min(id) + 1 FROM os_records r WHERE NOT EXISTS "
                            "(SELECT 1 FROM os_records WHERE id = r.id + 1)) END");
        const int64_t freeId = gap.step() == SQLITE_ROW ? gap.columnInt(0) : 0;
        SqliteStatement move(db, "UPDATE os_records SET id = ?1 WHERE id = ?2");
        move.bind(1, freeId);
        move.bind(2, id);
        const int rc = freeId > 0 && freeId <= kLastRecordId ? move.step() : SQLITE_FULL;
        if (rc != SQLITE_DONE) {
            fail(rc);
            db.rollback();
            return kNoRecord;
        }
        id = freeId;
    }
    if (!db.commit()) return fail(db.lastError());
    m_current = static_cast<RecordId>(id);
    m_positioned = true;
    m_positionId = m_current;
    m_positionKey = m_sortSlot >= 0 ? keys[m_sortSlot] : std::vector<uint8_t>();
    return m_current;
}

bool Database::deleteRecord(RecordId id) {
    m_error.clear();
    if (!m_store) return false;
    if (id == kNoRecord) id = m_current;
    if (id == kNoRecord) return false;
    auto& db = *m_store->m_db;
    std::lock_guard lock(db.mutex());
    forgetRow();
    SqliteStatement del(statement(kDelete));
    del.bind(1, static_cast<int64_t>(id));
    del.bind(2, m_dbId);
    // The position stays where the record was, so seekNext goes on with its successor.
    const int rc = del.step();
    if (rc != SQLITE_DONE) return fail(rc);
    return sqlite3_changes(db.handle()) > 0;
}

}  // namespace tripora::platform
