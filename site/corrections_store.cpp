#include "corrections_store.h"

#include "address_writer.h"

#include <sqlite3.h>

namespace site {

namespace {

constexpr const char *kSchema =
    "CREATE TABLE IF NOT EXISTS corrections ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " received TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),"
    " client TEXT NOT NULL,"
    " start TEXT NOT NULL,"
    " \"end\" TEXT NOT NULL,"
    " country TEXT NOT NULL,"
    " local TEXT NOT NULL,"
    " note TEXT NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'accepted', 'rejected')))";

// Another process (a second instance, the corrections command) may hold the
// write lock for a moment.
constexpr int kBusyMilliseconds = 5000;

class Statement {
public:
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool Ready() const { return statement_ != nullptr; }
    void Bind(int index, const std::string &text)
    {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int index, std::int64_t number) { sqlite3_bind_int64(statement_, index, number); }
    int Step() { return sqlite3_step(statement_); }
    std::string Text(int column) const
    {
        const unsigned char *text = sqlite3_column_text(statement_, column);
        return text ? std::string(reinterpret_cast<const char *>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }
    std::int64_t Number(int column) const { return sqlite3_column_int64(statement_, column); }

private:
    sqlite3_stmt *statement_ = nullptr;
};

}  // namespace

namespace {

sqlite3 *OpenDatabase(const std::string &uri, int flags, std::string &error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, flags | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK)
        return db;
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
}

// A file: URI for the path, which may hold any character, with `query`.
std::string FileUri(const std::string &path, const char *query)
{
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '%' || byte == '?' || byte == '#' || byte < 0x21 || byte >= 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        } else {
            uri += c;
        }
    }
    return uri + query;
}

}  // namespace

std::unique_ptr<CorrectionsStore> CorrectionsStore::Open(const std::string &path, std::string &error, Access access)
{
    if (access == Access::ReadOnly) {
        // A reader of a WAL store needs its -shm file, and cannot make one in
        // a folder it may not write. No writer is running then either (one
        // would have made the file), so the store is then read as it lies.
        for (const char *query : {"?mode=ro", "?mode=ro&immutable=1"}) {
            sqlite3 *db = OpenDatabase(FileUri(path, query), SQLITE_OPEN_READONLY, error);
            if (!db)
                return nullptr;
            std::unique_ptr<CorrectionsStore> store(new CorrectionsStore(db));
            sqlite3_busy_timeout(db, kBusyMilliseconds);
            if (store->Execute("SELECT count(*) FROM corrections"))
                return store;
            error = store->lastError_;
        }
        return nullptr;
    }
    sqlite3 *db = OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    if (!db)
        return nullptr;
    std::unique_ptr<CorrectionsStore> store(new CorrectionsStore(db));
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    // WAL keeps readers off the writers' way; FULL syncs the log at every
    // commit, so a thanked visitor's row survives a power cut as well.
    if (!store->Execute("PRAGMA journal_mode=WAL") || !store->Execute("PRAGMA synchronous=FULL") ||
        !store->Execute(kSchema)) {
        error = store->lastError_;
        return nullptr;
    }
    return store;
}

CorrectionsStore::~CorrectionsStore()
{
    sqlite3_close(db_);
}

bool CorrectionsStore::Execute(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    lastError_ = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return false;
}

std::optional<std::int64_t> CorrectionsStore::Add(const Correction &correction, const std::string &client)
{
    std::lock_guard lock(mutex_);
    Statement insert(
        db_, "INSERT INTO corrections (client, start, \"end\", country, local, note) VALUES (?, ?, ?, ?, ?, ?)");
    if (!insert.Ready()) {
        lastError_ = sqlite3_errmsg(db_);
        return std::nullopt;
    }
    insert.Bind(1, client);
    insert.Bind(2, tarnwell::AddressText(correction.first));
    insert.Bind(3, tarnwell::AddressText(correction.last));
    insert.Bind(4, correction.country);
    insert.Bind(5, correction.local);
    insert.Bind(6, correction.note);
    // In autocommit mode a finished step is a committed transaction.
    if (insert.Step() != SQLITE_DONE) {
        lastError_ = sqlite3_errmsg(db_);
        return std::nullopt;
    }
    return sqlite3_last_insert_rowid(db_);
}

std::vector<StoredCorrection> CorrectionsStore::List(const std::string &status)
{
    std::lock_guard lock(mutex_);
    Statement select(db_,
                     "SELECT id, received, client, start, \"end\", country, local, note, status FROM corrections"
                     " WHERE ?1 = 'all' OR status = ?1 ORDER BY id");
    std::vector<StoredCorrection> rows;
    if (!select.Ready())
        return rows;
    select.Bind(1, status);
    while (select.Step() == SQLITE_ROW)
        rows.push_back({select.Number(0), select.Text(1), select.Text(2), select.Text(3), select.Text(4),
                        select.Text(5), select.Text(6), select.Text(7), select.Text(8)});
    return rows;
}

bool CorrectionsStore::SetStatus(std::int64_t id, const std::string &status)
{
    std::lock_guard lock(mutex_);
    Statement update(db_, "UPDATE corrections SET status = ? WHERE id = ?");
    if (!update.Ready())
        return false;
    update.Bind(1, status);
    update.Bind(2, id);
    return update.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool CorrectionsStore::IntegrityOk()
{
    std::lock_guard lock(mutex_);
    Statement check(db_, "PRAGMA integrity_check");
    return check.Ready() && check.Step() == SQLITE_ROW && check.Text(0) == "ok";
}

}  // namespace site
