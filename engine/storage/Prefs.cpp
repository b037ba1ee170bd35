/*
 * Stores typed settings by key, and the engine's own values by name, in a SQLite database. Each
 * public call locks the one shared store, makes sure a database is open, and runs a statement
 * prepared when it was opened. Open chooses the file; if it cannot be used, or no file was opened,
 * the same calls work on a database in memory that is lost on close. Functions ending in Locked
 * expect the caller to hold the mutex, which is not recursive.
 */
#include "engine/storage/Prefs.hpp"

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>

#include "engine/core/Log.hpp"

namespace eng {
namespace {

// These numbers are written to the type column, so changing one would make existing rows read as
// another type.
enum ValueType : int { kInt = 0, kFloat = 1, kString = 2 };

// The value column has no declared type, so it keeps integers, reals, text and NULL as they are
// bound. Engine values have their own table, which key calls do not touch.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
    "CREATE TABLE IF NOT EXISTS engine_values(name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);";

// One set belongs to one connection: OpenLocked prepares it and CloseLocked finalizes it.
struct Statements {
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    sqlite3_stmt* engineGet = nullptr;
    sqlite3_stmt* engineSet = nullptr;

    void FinalizeAll() {
        for (sqlite3_stmt** s : {&select, &upsert, &remove, &removeAll, &engineGet, &engineSet}) {
            // Finalizing null does nothing, so this also works when preparation stopped halfway.
            sqlite3_finalize(*s);
            *s = nullptr;
        }
    }
};

// The mutex guards every other member, including the statements, whose bindings and current row
// are shared by all callers.
struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    bool onDisk = false;
    std::string file;
    Statements st;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Resets the statement and clears its bindings when the use ends, however it ends.
class Use {
  public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    // A Use is declared after the lock guard, so it is destroyed first and the statement is reset
    // while the mutex is still held.
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* get() const { return s_; }

  private:
    sqlite3_stmt* s_;
};

void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    // SQLite makes its own copy, so the text may go away after the call. The length is passed
    // because a view need not end in a zero byte.
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    // The size is asked for after the text, since fetching the text may convert the value and
    // change its byte count.
    int size = sqlite3_column_bytes(s, column);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

void CloseLocked(Store& s) {
    // Statements go first: sqlite3_close refuses to close a connection that still has some.
    s.st.FinalizeAll();
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
    s.onDisk = false;
    s.file.clear();
}

// Opens `name` with the schema and statements ready. Returns the SQLite result code.
int OpenLocked(Store& s, const std::string& name, bool onDisk) {
    // SQLite's own connection lock is turned off because the store's mutex already lets in one
    // thread at a time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(name.c_str(), &s.db, flags, nullptr);
    // Keeps result codes in their basic form, so Open can compare them directly with
    // SQLITE_CORRUPT and SQLITE_NOTADB.
    if (rc == SQLITE_OK) sqlite3_extended_result_codes(s.db, 0);
    if (rc == SQLITE_OK && onDisk) {
        // If another connection holds a lock on the file, calls retry for up to 5000 milliseconds
        // before they fail.
        sqlite3_busy_timeout(s.db, 5000);
        // WAL with a sync on every commit: each write survives a crash or power loss.
        rc = sqlite3_exec(s.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                          nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(s.db, kSchema, nullptr, nullptr, nullptr);
    auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        // The first failure stays in rc and skips the remaining statements, so one check after the
        // last of them is enough.
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    };
    prepare("SELECT type, value FROM prefs WHERE key = ?1", &s.st.select);
    // Writing an existing key replaces its type along with its value, so a key can change from int
    // to string.
    prepare(
        "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
        &s.st.upsert);
    prepare("DELETE FROM prefs WHERE key = ?1", &s.st.remove);
    prepare("DELETE FROM prefs", &s.st.removeAll);
    prepare("SELECT value FROM engine_values WHERE name = ?1", &s.st.engineGet);
    prepare(
        "INSERT INTO engine_values(name, value) VALUES(?1, ?2) "
        "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
        &s.st.engineSet);
    if (rc != SQLITE_OK) {
        if (s.db) {
            Debug::LogFormat(LogType::Error, "Prefs: cannot use {}: {}", onDisk ? name : "memory store",
                             sqlite3_errmsg(s.db));
        }
        // SQLite usually supplies a handle even when opening fails, and it has to be closed too.
        // The error text above is read first because it belongs to that handle.
        CloseLocked(s);
        return rc;
    }
    s.onDisk = onDisk;
    s.file = onDisk ? name : std::string();
    return SQLITE_OK;
}

void OpenMemoryLocked(Store& s) {
    if (OpenLocked(s, ":memory:", false) == SQLITE_OK) {
        Debug::LogWarning("Prefs: no settings file is open; settings are kept in memory only");
    }
}

// The open database, falling back to memory. Null only if SQLite cannot run at all.
sqlite3* DbLocked(Store& s) {
    if (!s.db) OpenMemoryLocked(s);
    return s.db;
}

bool Step(Store& s, sqlite3_stmt* statement, const char* what) {
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    Debug::LogFormat(LogType::Error, "Prefs: {} failed: {}", what, sqlite3_errmsg(s.db));
    return false;
}

// Reads a key's type and leaves the statement on its row; false if the key is missing.
template <class Read>
auto ReadKey(std::string_view key, int wantedType, Read read, decltype(read(nullptr)) fallback) {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    // When even the memory database cannot be opened, reads give the fallback.
    if (!DbLocked(s)) return fallback;
    Use use(s.st.select);
    BindText(use.get(), 1, key);
    if (sqlite3_step(use.get()) != SQLITE_ROW) return fallback;
    // Types are not converted: after SetInt("a", 3), GetFloat("a", 1) returns 1.
    if (sqlite3_column_int(use.get(), 0) != wantedType) return fallback;
    // The result is built before use resets the statement, so read must return a value that does
    // not point into the row.
    return read(use.get());
}

// Binds the key and type, then lets bindValue fill parameter 3. Failures are logged and not
// reported to the caller.
void WriteKey(std::string_view key, int type, const std::function<void(sqlite3_stmt*)>& bindValue) {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (!DbLocked(s)) return;
    Use use(s.st.upsert);
    BindText(use.get(), 1, key);
    sqlite3_bind_int(use.get(), 2, type);
    bindValue(use.get());
    Step(s, use.get(), "write");
}

// A missing source is not an error, so it can be called for a side file that may not exist.
std::error_code MoveAside(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, to, ec);
    return ec;
}

}  // namespace

bool Prefs::Open(const std::filesystem::path& file) {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    // The previous store is closed first, even if the new file then turns out to be unusable.
    CloseLocked(s);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    int rc = OpenLocked(s, file.string(), true);
    // Only damage moves the file away. Other failures, such as missing permissions, leave it in
    // place and lead to the memory store.
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
        // A damaged store must not stop the game: keep the bad file for inspection, start afresh.
        auto aside = file.string() + ".corrupt";
        ec = MoveAside(file, aside);
        // The write-ahead log belongs to the damaged file and may hold its latest commits; left
        // behind, it would sit beside the new database under the matching name.
        MoveAside(file.string() + "-wal", aside + "-wal");
        // The shared-memory file is only an index of the log, which SQLite can rebuild, so it is
        // not kept.
        std::filesystem::remove(file.string() + "-shm", ec);
        Debug::LogFormat(LogType::Error, "Prefs: {} is damaged; moved to {} and started empty", file.string(),
                         aside);
        rc = OpenLocked(s, file.string(), true);
    }
    if (rc != SQLITE_OK) {
        // Settings still work after a false result, but they last only until the store is closed.
        OpenMemoryLocked(s);
        return false;
    }
    return true;
}

// A later read or write does not reopen the file; it starts an empty memory store.
void Prefs::Close() {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
}

bool Prefs::IsOpen() {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    // The memory store does not count as open.
    return s.db && s.onDisk;
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
    return ReadKey(
        key, kInt, [](sqlite3_stmt* row) { return sqlite3_column_int(row, 1); }, defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) {
    WriteKey(key, kInt, [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 3, value); });
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    return ReadKey(
        key, kFloat,
        [](sqlite3_stmt* row) {
            // SQLite keeps NaN as NULL.
            if (sqlite3_column_type(row, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
            return static_cast<float>(sqlite3_column_double(row, 1));
        },
        defaultValue);
}

void Prefs::SetFloat(std::string_view key, float value) {
    WriteKey(key, kFloat, [&](sqlite3_stmt* st) {
        if (std::isnan(value)) {
            // GetFloat turns this NULL back into NaN, and the type column still marks the key as a
            // float.
            sqlite3_bind_null(st, 3);
        } else {
            // Every float fits exactly in a double, so the value reads back unchanged.
            sqlite3_bind_double(st, 3, value);
        }
    });
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    // The default is copied into a string because ReadKey needs it to have the same type as the
    // reader's result.
    return ReadKey(
        key, kString, [](sqlite3_stmt* row) { return ColumnText(row, 1); }, std::string(defaultValue));
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    WriteKey(key, kString, [&](sqlite3_stmt* st) { BindText(st, 3, value); });
}

// The type is not looked at, so this can be true while a getter of another type returns its
// default.
bool Prefs::HasKey(std::string_view key) {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (!DbLocked(s)) return false;
    Use use(s.st.select);
    BindText(use.get(), 1, key);
    return sqlite3_step(use.get()) == SQLITE_ROW;
}

void Prefs::DeleteKey(std::string_view key) {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (!DbLocked(s)) return;
    Use use(s.st.remove);
    BindText(use.get(), 1, key);
    Step(s, use.get(), "delete");
}

// Clears the prefs table only; engine values survive.
void Prefs::DeleteAll() {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (!DbLocked(s)) return;
    Use use(s.st.removeAll);
    Step(s, use.get(), "delete all");
}

std::string Prefs::GetEngineValue(std::string_view name) {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (!DbLocked(s)) return {};
    Use use(s.st.engineGet);
    BindText(use.get(), 1, name);
    // A missing name and a stored empty value give the same result.
    if (sqlite3_step(use.get()) != SQLITE_ROW) return {};
    return ColumnText(use.get(), 0);
}

void Prefs::SetEngineValue(std::string_view name, std::string_view value) {
    auto& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (!DbLocked(s)) return;
    Use use(s.st.engineSet);
    BindText(use.get(), 1, name);
    BindText(use.get(), 2, value);
    Step(s, use.get(), "write");
}

}  // namespace eng
