// A SQLite connection as the device's stores use it: WAL journal, a busy time-out so
// that several processes can share one file, prepared statements kept for reuse, a
// schema that the file cannot turn into code (no untrusted functions in views or
// triggers), and a damaged file either reported or moved aside instead of failing
// forever.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tripora::platform {

class SqliteConnection final {
public:
    // How long a statement waits for another process's write lock before failing.
    static constexpr int kBusyTimeoutMs = 10000;

    // What to do with a damaged file: move it aside and start afresh (for users that
    // write), or only report it (for users that read, which must leave it be).
    enum class OnDamage { MoveAside, Report };
    // A check of the opened file's own contents, run after the schema: SQLITE_OK, or
    // SQLITE_CORRUPT (the file is damaged) or another error code, with the reason in *why.
    using Check = std::function<int(sqlite3* db, std::string* why)>;

    // Opens (creating) `file`, runs `schema` (idempotent DDL), then `check`. A file that
    // is not a SQLite database, whose schema cannot be read, or that the check finds
    // damaged is damaged: with MoveAside it is renamed to "<name>.corrupt-<time>-<pid>"
    // with a message on stderr, and a fresh file is started; with Report the open fails
    // and *error says that the file is damaged and why. *damaged (when given) tells
    // whether a failure was damage. The file and its -wal and -shm files are private
    // (0600); a symbolic link or a file of another user in their place is refused, never
    // followed. Opening a file that other connections of this process already have open
    // leaves their locks on it in place, so every process keeps sharing one journal.
    static std::unique_ptr<SqliteConnection> open(const std::filesystem::path& file,
                                                  const std::string& schema, std::string* error,
                                                  OnDamage onDamage = OnDamage::MoveAside,
                                                  const Check& check = {}, bool* damaged = nullptr);
    ~SqliteConnection();

    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return m_db; }
    const std::filesystem::path& file() const { return m_file; }

    // A prepared statement for `sql`, prepared once per connection. Null on error.
    sqlite3_stmt* statement(const std::string& sql);

    // Runs SQL without results. False on error, which is noted (lastError).
    bool exec(const char* sql);

    // Why the last failure noted on this connection happened: SQLite's message, or a
    // caller's own reason. Empty when none was noted since clearError().
    const std::string& lastError() const { return m_lastError; }
    // Notes SQLite's message for the result code `rc` of the call that just failed
    // (SQLITE_OK, SQLITE_ROW and SQLITE_DONE note nothing); returns rc.
    int noteError(int rc);
    void noteError(std::string reason) { m_lastError = std::move(reason); }
    void clearError() { m_lastError.clear(); }

    // Serialises use of the connection by the threads of one process. Recursive, so a
    // transaction scope can hold it across the operations it groups.
    std::recursive_mutex& mutex() { return m_mutex; }

    // Nesting-aware transaction: the outermost begin starts an immediate (write-locking)
    // transaction; the outermost commit or rollback ends it.
    bool begin();
    bool commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // How many outermost transactions this connection has begun: tells one transaction
    // from the next.
    uint64_t transactionSerial() const { return m_transactions; }

private:
    SqliteConnection(sqlite3* db, std::filesystem::path file) : m_db(db), m_file(std::move(file)) {}

    sqlite3* m_db;
    std::filesystem::path m_file;
    std::map<std::string, sqlite3_stmt*, std::less<>> m_statements;
    std::recursive_mutex m_mutex;
    int m_depth = 0;
    bool m_failed = false;
    uint64_t m_transactions = 0;
    std::string m_lastError;
};

// Binds, steps and resets one cached statement; the reset happens when the scope ends.
class SqliteStatement final {
public:
    SqliteStatement(SqliteConnection& db, const std::string& sql) : m_stmt(db.statement(sql)) {}
    // A statement that binds every parameter it uses on every run, so only needs a reset.
    explicit SqliteStatement(sqlite3_stmt* stmt) : m_stmt(stmt), m_clearBindings(false) {}
    ~SqliteStatement() {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            if (m_clearBindings) sqlite3_clear_bindings(m_stmt);
        }
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool valid() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    void bind(int i, int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, std::string_view v) {
        sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int i, const void* data, size_t size) {
        // A zero-length blob must still be a blob, never NULL, so that comparisons work.
        static const char kEmpty = 0;
        sqlite3_bind_blob(m_stmt, i, size ? data : &kEmpty, static_cast<int>(size), SQLITE_TRANSIENT);
    }
    void bindBlob(int i, const std::vector<uint8_t>& v) { bindBlob(i, v.data(), v.size()); }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }

    int64_t columnInt(int i) const { return sqlite3_column_int64(m_stmt, i); }
    std::string_view columnText(int i) const {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return p ? std::string_view(p, sqlite3_column_bytes(m_stmt, i)) : std::string_view();
    }
    std::vector<uint8_t> columnBlob(int i) const {
        auto p = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, i));
        return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(m_stmt, i)) : std::vector<uint8_t>();
    }
    const uint8_t* columnBlobData(int i) const { return static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, i)); }
    int columnBytes(int i) const { return sqlite3_column_bytes(m_stmt, i); }

private:
    sqlite3_stmt* m_stmt;
    bool m_clearBindings = true;
};

}  // namespace tripora::platform
