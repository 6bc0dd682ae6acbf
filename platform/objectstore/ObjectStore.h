// The handheld's object store: named property databases.
//
// A database has a name, a 32-bit type number and up to two sort properties given at
// creation. Opening it with one of them makes every seek follow that property's
// ascending order; records with equal keys keep the order they were added in. Record
// ids are 32-bit, unique in the whole store, and never 0 (none), 0xFFFFFFFE or
// 0xFFFFFFFF (values the program reserves for its own list entries).
//
// The store is one SQLite file shared by every process of the device. Each operation
// is atomic; a Transaction groups several into one all-or-nothing change.
//
// The file is not trusted: opening it checks its schema, its pages and every
// database's description (at most two sort properties of known kinds and flags, a type
// number and a name of the sizes the store makes) and the range of its record ids; a
// file that fails is damaged. Records are checked as they are read. An operation that
// fails for any reason but finding nothing (damage, another process's write lock past
// the busy time-out, a read-only file, a full disk) says why through error() of the
// database handle and lastError() of the store.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objectstore/Record.h"

struct sqlite3_stmt;

namespace tripora::platform {

class SqliteConnection;

using RecordId = uint32_t;
inline constexpr RecordId kNoRecord = 0;
inline constexpr RecordId kLastRecordId = 0xFFFFFFFD;

// Sort flag bits. Strings compare without regard to case with kSortCaseInsensitive or
// kSortGeneric (the packing list's item order); other flags are refused at creation.
inline constexpr uint32_t kSortCaseInsensitive = 0x2;
inline constexpr uint32_t kSortGeneric = 0x8;

// Longest database name, in UTF-8 bytes.
inline constexpr size_t kMaxDatabaseName = 255;

struct SortSpec {
    PropKind kind = PropKind::String;
    uint16_t id = 0;
    uint32_t flags = 0;
};

struct DatabaseInfo {
    std::u16string name;
    uint32_t type = 0;
    uint32_t records = 0;
    std::vector<SortSpec> sorts;
};

class ObjectStore final : public std::enable_shared_from_this<ObjectStore> {
public:
    // What opening does with a damaged file: a user that writes moves it aside and
    // starts an empty store; a user that only reads reports it and leaves it be.
    enum class OnDamage { MoveAside, Report };

    // Opens (creating) the store file. Null with a reason in *error when it cannot be
    // used; *damaged (when given) tells whether the reason is a damaged file.
    static std::shared_ptr<ObjectStore> open(const std::filesystem::path& file, std::string* error,
                                             OnDamage onDamage = OnDamage::MoveAside,
                                             bool* damaged = nullptr);
    // The store of the device directory of this process ("objectstore.db"), shared
    // within the process.
    static std::shared_ptr<ObjectStore> device(std::string* error = nullptr,
                                               OnDamage onDamage = OnDamage::MoveAside,
                                               bool* damaged = nullptr);

    // Why the last operation on this store that failed did so (SQLite's message or the
    // damage found); empty when none failed since the store was opened. Within a
    // Transaction it is this thread's.
    std::string lastError() const;

    ~ObjectStore();

    bool exists(std::u16string_view name);
    // Creates an empty database. Fails when the name is taken, empty or too long, or with
    // more than two sort properties, a kind that does not exist or an unsupported sort flag.
    bool create(std::u16string_view name, uint32_t type, const std::vector<SortSpec>& sorts);
    // Every database, by name. On failure (lastError()) the list holds those read before.
    std::vector<DatabaseInfo> databases(bool* ok = nullptr);

    // Groups the store operations made on this thread until commit() into one change.
    // Without commit() the destructor rolls everything back. Scopes nest.
    class Transaction final {
    public:
        explicit Transaction(ObjectStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool active() const { return m_active; }
        bool commit();

    private:
        ObjectStore& m_store;
        std::unique_lock<std::recursive_mutex> m_lock;
        bool m_active = false;
    };

    const std::filesystem::path& file() const;

    // The store's change notice across processes: a number that changes whenever another
    // connection to the store file (another process, or another open of the same file)
    // has committed a change since the last call. Polling it reads no page of the file.
    // Changes made through this store object leave it as it was: their makers know them.
    // 0 when the store cannot say (then no change is ever noticed).
    uint64_t changeStamp();

private:
    friend class Database;
    explicit ObjectStore(std::unique_ptr<SqliteConnection> db);

    std::unique_ptr<SqliteConnection> m_db;
};

enum class WriteMode { Add, Replace };

// An open database: the handle through which records are sought, read and written.
// It keeps a current record, which seeks move and reads use.
class Database final {
public:
    Database() = default;
    ~Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the named database. With a sort property, seeks follow that property's order;
    // the property must be one of the database's sort properties. Without one, records
    // come in the order they were added.
    bool open(std::shared_ptr<ObjectStore> store, std::u16string_view name, const SortSpec* sort = nullptr);
    void close();
    bool isOpen() const { return m_store != nullptr; }

    uint32_t type() const { return m_type; }
    ObjectStore* store() const { return m_store.get(); }
    // Removes the open database with all its records and closes the handle.
    bool deleteDatabase();

    // Why the last operation on this handle failed, when it failed for another reason
    // than finding nothing: a seek that returns 0 at the end of the records leaves it
    // empty, one that meets a damaged page or record sets it. Every operation resets it.
    const std::string& error() const { return m_error; }

    uint32_t recordCount();

    // A seek that finds nothing leaves no current record (the place for seekNext stays).
    RecordId seekToIndex(uint32_t index);
    RecordId seekNext();
    bool seekToRecord(RecordId id);
    // First / next (after the current record) record whose property equals the value.
    // On the open sort property, equality follows that sort's case rule.
    RecordId seekValueFirst(const Property& value);
    RecordId seekValueNext(const Property& value);
    RecordId currentRecordId() const { return m_current; }

    // Reads every property of the current record; false when there is none or it is gone.
    bool readCurrent(Record& record);
    // Add writes a new record; Replace replaces the current record's properties. Returns
    // the record id, 0 on failure. The written record becomes current.
    RecordId write(const Record& record, WriteMode mode);
    // Deletes the record (0 = the current one).
    bool deleteRecord(RecordId id = kNoRecord);

private:
    // The statements of this handle, prepared once per open database.
    enum Query { kIndex, kNext, kRecord, kValueFirst, kValueNext, kRead, kUpdate, kUpdateProps, kInsert, kDelete,
                 kCount, kQueryCount };
    sqlite3_stmt* statement(Query query);
    RecordId moveTo(Query query, uint32_t offset, const std::vector<uint8_t>* value, RecordId id = kNoRecord);
    RecordId scanForValue(const Property& value, bool fromStart);
    std::string orderColumn() const;
    void forgetRow();
    void rememberRowState(SqliteConnection& db);
    // Notes why an operation failed, here and on the store; returns 0 for the caller.
    RecordId fail(int rc);
    RecordId fail(std::string reason);

    std::shared_ptr<ObjectStore> m_store;
    int64_t m_dbId = 0;
    uint32_t m_type = 0;
    std::vector<SortSpec> m_sorts;
    int m_sortSlot = -1;  // 0 or 1: the sort property seeks follow; -1: insertion order
    std::array<sqlite3_stmt*, kQueryCount> m_statements{};
    std::string m_error;
    RecordId m_current = kNoRecord;  // 0 before the first seek and after the end
    // Where the last seek stopped: kept past the end and after the current record is
    // deleted, so that seekNext goes on from there.
    bool m_positioned = false;
    RecordId m_positionId = kNoRecord;
    std::vector<uint8_t> m_positionKey;
    // The row last sought or read: its sort keys (to skip rewriting unchanged keys) and
    // its properties, which a read may take without a query while nothing can have
    // changed them (inside a transaction, with no change on the connection since).
    RecordId m_rowId = kNoRecord;
    std::vector<uint8_t> m_rowKeys[2];
    std::vector<uint8_t> m_rowProps;
    int64_t m_rowChanges = -1;
    uint64_t m_rowTransaction = 0;
};

// The byte form of a property value in which memcmp order is the sort order: numbers
// by value, strings by UTF-16 code unit (folded when the flags ask), blobs by bytes;
// numbers sort before strings, strings before blobs. A missing property is empty and
// sorts first.
std::vector<uint8_t> sortKeyFor(const Property* property, uint32_t flags);

}  // namespace tripora::platform
