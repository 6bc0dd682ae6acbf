#include "platform/sqlite/SqliteConnection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <thread>

namespace tripora::platform {

namespace {

bool isNotADatabase(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Runs one set-up statement. Another process opening the same file at the same moment
// may hold the locks that switching to WAL or creating the schema needs, and SQLite
// does not always wait for those through the busy handler, so wait here as well.
int execWaiting(sqlite3* db, const char* sql) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SqliteConnection::kBusyTimeoutMs);
    while (true) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        const int primary = rc & 0xFF;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() > deadline) {
            return rc;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Makes sure `file` and the journal files SQLite keeps beside it are private files of
// this user: the database is created 0600 here (SQLite gives its -wal and -shm files the
// database's mode), one left open by an older version is closed to others where the
// file system allows, and a link, a non-file or a file of another user in their place is
// refused. A store that may only be read (a read-only file or file system) is checked
// the same way and left to SQLite, which opens it for reading.
//
// An existing file is looked at only through a path handle (O_PATH). Closing any other
// descriptor of the file would drop every lock this process holds on it, those of a
// connection already open on it included (record locks belong to the process, not to a
// descriptor); another process could then take itself for the file's last user and
// remove the journal this process still reads and writes.
bool preparePrivateFiles(const std::filesystem::path& file, std::string* error) {
    int fd = -1;
    while (true) {
        fd = ::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) break;
        // A new file: no connection of this process can hold a lock on it yet.
        const int created = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created >= 0) {
            ::close(created);
        } else if (errno != EEXIST) {
            if (error) *error = file.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    if (fd < 0) {
        if (error) *error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool statted = fstat(fd, &st) == 0;
    if (statted && S_ISLNK(st.st_mode)) {
        ::close(fd);
        if (error) *error = file.string() + ": " + std::strerror(ELOOP) + " (a symbolic link)";
        return false;
    }
    const bool ok = statted && S_ISREG(st.st_mode) && st.st_uid == geteuid();
    if (ok && (st.st_mode & 077) != 0) {
        // A path handle cannot change the mode itself; its /proc entry names this very file.
        // Without /proc, the name is used: the file was just found to be this user's own.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::chmod(self.c_str(), 0600) != 0) (void)::chmod(file.c_str(), 0600);
    }
    ::close(fd);
    if (!ok) {
        if (error) *error = file.string() + " is not a private file of this user; refusing to use it";
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path extra = file;
        extra += suffix;
        if (::lstat(extra.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            if (error) *error = extra.string() + " is not a private file of this user; refusing to use it";
            return false;
        }
        if ((st.st_mode & 077) != 0) (void)::chmod(extra.c_str(), 0600);
    }
    return true;
}

// Opens the file and prepares it for shared use; returns the SQLite result code.
int openAndPrepare(const std::filesystem::path& file, const std::string& schema,
                   const SqliteConnection::Check& check, sqlite3** out, std::string* error) {
    if (!preparePrivateFiles(file, error)) return SQLITE_CANTOPEN;
    // SQLite's no-follow open refuses a link anywhere in the path; the folder's own path is
    // resolved first, so only a link in place of the file itself is refused.
    std::error_code ec;
    std::filesystem::path resolved =
        std::filesystem::canonical(file.parent_path().empty() ? "." : file.parent_path(), ec);
    resolved = ec ? file : resolved / file.filename();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(
        resolved.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    std::string why;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, SqliteConnection::kBusyTimeoutMs);
        sqlite3_extended_result_codes(db, 1);
        // The file may come from anywhere: its schema may not call functions with side
        // effects, and no statement may change the file below SQLite's own rules.
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // Reading the schema is what reveals a file that is not a database.
        for (const char* step :
             {"SELECT count(*) FROM sqlite_schema", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
              "PRAGMA cache_size=-8192", "PRAGMA foreign_keys=ON", schema.c_str()}) {
            rc = execWaiting(db, step);
            if (rc != SQLITE_OK) break;
        }
        if (rc == SQLITE_OK && check) rc = check(db, &why);
    }
    if (rc != SQLITE_OK) {
        if (error) {
            if (why.empty()) why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            *error = file.string() + (isNotADatabase(rc) ? " is damaged: " : ": ") + why;
        }
        sqlite3_close_v2(db);
        return rc;
    }
    *out = db;
    return SQLITE_OK;
}

// The lock that keeps a repair apart from every other opening of the same file: openers
// hold it shared while they open (and perhaps create) the file, the one process that
// repairs holds it alone. So a repair never removes the journal files of a fresh store
// that another process has just created and is writing to.
class RepairLock final {
public:
    explicit RepairLock(const std::filesystem::path& file)
        : m_fd(::open((file.string() + ".repair-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                      0600)) {}
    ~RepairLock() {
        if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
    }
    RepairLock(const RepairLock&) = delete;
    RepairLock& operator=(const RepairLock&) = delete;
    void shared() { take(LOCK_SH); }
    void exclusive() { take(LOCK_EX); }
    void release() { take(LOCK_UN); }

private:
    void take(int how) {
        if (m_fd < 0) return;
        while (flock(m_fd, how) != 0 && errno == EINTR) {
        }
    }
    int m_fd;
};

}  // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::filesystem::path& file,
                                                         const std::string& schema, std::string* error,
                                                         OnDamage onDamage, const Check& check,
                                                         bool* damaged) {
    sqlite3* db = nullptr;
    RepairLock lock(file);
    lock.shared();
    int rc = openAndPrepare(file, schema, check, &db, error);
    lock.release();
    if (rc != SQLITE_OK && isNotADatabase(rc) && onDamage == OnDamage::MoveAside) {
        // Only one process repairs: the others wait, then find the fresh file.
        lock.exclusive();
        rc = openAndPrepare(file, schema, check, &db, error);
        if (rc != SQLITE_OK && isNotADatabase(rc)) {
            const std::string reason = error ? *error : file.string() + " is damaged";
            std::filesystem::path aside = file;
            aside += ".corrupt-" + timestamp() + "-" + std::to_string(getpid());
            std::error_code ec;
            std::filesystem::rename(file, aside, ec);
            if (ec) {
                if (error) *error = reason + "; it cannot be moved aside: " + ec.message();
            } else {
                for (const char* suffix : {"-wal", "-shm"}) {
                    std::filesystem::path extra = file;
                    extra += suffix;
                    std::filesystem::remove(extra, ec);
                }
                std::cerr << "tripora: " << reason << "; moved it aside as " << aside.filename().string()
                          << " and started a fresh one\n";
                rc = openAndPrepare(file, schema, check, &db, error);
            }
        }
        lock.release();
    }
    if (damaged) *damaged = rc != SQLITE_OK && isNotADatabase(rc);
    if (rc != SQLITE_OK) return nullptr;
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db, file));
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, stmt] : m_statements) sqlite3_finalize(stmt);
    sqlite3_close_v2(m_db);
}

sqlite3_stmt* SqliteConnection::statement(const std::string& sql) {
    if (auto it = m_statements.find(sql); it != m_statements.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        return nullptr;
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

bool SqliteConnection::exec(const char* sql) {
    return noteError(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr)) == SQLITE_OK;
}

int SqliteConnection::noteError(int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The connection's message belongs to its last call; a code alone has its own text.
        const int last = sqlite3_extended_errcode(m_db);
        m_lastError = last == rc ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    }
    return rc;
}

bool SqliteConnection::begin() {
    if (m_depth > 0) {
        // Inside a transaction that an inner scope gave up, nothing more may join it.
        if (m_failed) return false;
        ++m_depth;
        return true;
    }
    m_failed = false;
    if (!exec("BEGIN IMMEDIATE")) return false;
    m_depth = 1;
    ++m_transactions;
    return true;
}

bool SqliteConnection::commit() {
    if (m_depth == 0) return false;
    if (--m_depth > 0) return !m_failed;
    if (m_failed || !exec("COMMIT")) {
        // Ending the transaction keeps the reason it failed for.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_failed = false;
        return false;
    }
    return true;
}

void SqliteConnection::rollback() {
    if (m_depth == 0) return;
    if (--m_depth > 0) {
        // An inner scope gave up: the whole outer transaction must not commit.
        m_failed = true;
        return;
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_failed = false;
}

}  // namespace tripora::platform
