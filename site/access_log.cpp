#include "access_log.h"

namespace site {

namespace {

std::string Escaped(std::string_view text)
{
    if (text.empty())
        return "-";
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            escaped += hex;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string AccessLogLine(const AccessRecord &record)
{
    std::tm utc;
    gmtime_r(&record.when, &utc);
    char when[40];
    std::strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", &utc);
    return record.client + " - - [" + when + "] \"" + Escaped(record.method) + " " + Escaped(record.target) + " " +
           Escaped(record.version) + "\" " + std::to_string(record.status) + " " + std::to_string(record.bytes) +
           " \"-\" \"" + Escaped(record.userAgent) + "\"\n";
}

bool AccessLog::Open(const std::string &destination)
{
    if (destination == "-") {
        file_ = stdout;
        return true;
    }
    file_ = std::fopen(destination.c_str(), "a");
    owned_ = file_ != nullptr;
    destination_ = destination;
    return file_ != nullptr;
}

bool AccessLog::Reopen()
{
    if (!owned_)
        return true;
    std::FILE *fresh = std::fopen(destination_.c_str(), "a");
    if (!fresh)
        return false;
    std::lock_guard lock(mutex_);
    std::fclose(file_);
    file_ = fresh;
    return true;
}

void AccessLog::Write(const AccessRecord &record)
{
    if (!file_)
        return;
    const std::string line = AccessLogLine(record);
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

AccessLog::~AccessLog()
{
    if (owned_)
        std::fclose(file_);
}

}  // namespace site
