#include "fields_cache.h"

#include "json_text.h"

#include <array>
#include <functional>

namespace site {

namespace {

// 4096 entries: 128 KiB a thread, plus the fields they hold. An entry is
// matched by both texts and the database, so a collision only reads again.
constexpr std::size_t kEntriesBits = 12;

struct Entry {
    std::uint32_t database = 0;
    std::shared_ptr<const ReadAnswer> read;
};

}  // namespace

std::shared_ptr<const ReadAnswer> FieldsOfAnswer(std::string_view country, std::string_view local,
                                                 std::uint32_t database)
{
    thread_local std::array<Entry, std::size_t{1} << kEntriesBits> entries;
    const std::size_t hash =
        std::hash<std::string_view>{}(country)*0x9E3779B97F4A7C15u ^ std::hash<std::string_view>{}(local) ^ database;
    Entry &entry = entries[hash >> (8 * sizeof hash - kEntriesBits)];
    if (entry.read && entry.database == database && entry.read->fields.countryText == country &&
        entry.read->fields.localText == local)
        return entry.read;
    entry.database = database;
    tarnwell::AnswerFields fields = tarnwell::ReadAnswerFields(country, local, database);
    std::string json = TextsJson(country, local, fields);
    entry.read = std::make_shared<const ReadAnswer>(ReadAnswer{std::move(fields), std::move(json)});
    return entry.read;
}

}  // namespace site
