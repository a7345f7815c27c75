// One line per answered request, in the combined form web log tools read:
// client - - [time] "method target version" status bytes "-" "user agent".
#pragma once

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

namespace site {

struct AccessRecord {
    std::string client;
    std::string_view method, target, version, userAgent;
    unsigned status = 0;
    std::size_t bytes = 0;
    std::time_t when = 0;
};

// Quotes, backslashes and bytes outside printable ASCII are written as \xHH,
// so that a request cannot forge a line or a field.
std::string AccessLogLine(const AccessRecord &record);

class AccessLog {
public:
    // "-" is standard output; any other name a file appended to.
    bool Open(const std::string &destination);
    bool Enabled() const { return file_ != nullptr; }
    // Opens the file by its name again, for a log rotated away (renamed)
    // beside the running server; the old one stays in use when the new
    // cannot be opened. Standard output is left as it is.
    bool Reopen();
    void Write(const AccessRecord &record);
    ~AccessLog();

private:
    std::mutex mutex_;
    std::FILE *file_ = nullptr;
    bool owned_ = false;
    std::string destination_;
};

}  // namespace site
