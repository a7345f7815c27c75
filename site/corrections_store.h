// The corrections visitors send, in one SQLite file (write-ahead log, full
// sync): a row is on disk before the visitor is thanked, and several
// processes may share the file. Every statement binds its values.
#pragma once

#include "correction_form.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace site {

struct StoredCorrection {
    std::int64_t id = 0;
    std::string received;  // UTC, ISO 8601
    std::string client;
    std::string start, end, country, local, note;
    std::string status;  // new, accepted or rejected
};

class CorrectionsStore {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Opens or creates the store; null with `error` set when it cannot.
    // ReadOnly neither creates nor changes anything, so it works on a file
    // or folder the caller may only read; a store that does not exist yet is
    // then an error.
    static std::unique_ptr<CorrectionsStore> Open(const std::string &path, std::string &error,
                                                  Access access = Access::ReadWrite);
    ~CorrectionsStore();

    // The new row's number once committed; nullopt when it was not stored.
    std::optional<std::int64_t> Add(const Correction &correction, const std::string &client);

    // status "all" lists every row.
    std::vector<StoredCorrection> List(const std::string &status);

    // False when no row has that number.
    bool SetStatus(std::int64_t id, const std::string &status);

    // PRAGMA integrity_check says ok.
    bool IntegrityOk();

    const std::string &LastError() const { return lastError_; }

private:
    explicit CorrectionsStore(sqlite3 *db) : db_(db) {}
    bool Execute(const char *sql);

    sqlite3 *db_;
    std::mutex mutex_;
    std::string lastError_;
};

}  // namespace site
