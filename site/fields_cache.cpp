#include "fields_cache.h"

#include <array>
#include <functional>

namespace site {

namespace {

// 4096 entries: 128 KiB a thread, plus the fields they hold. An entry is
// matched by both texts and the database, so a collision only reads again.
constexpr std::size_t kEntriesBits = 12;

struct Entry {
    std::uint32_t database = 0;
    std::shared_ptr<const tarnwell::AnswerFields> fields;
};

}  // namespace

std::shared_ptr<const tarnwell::AnswerFields> FieldsOfAnswer(std::string_view country, std::string_view local,
                                                             std::uint32_t database)
{
    thread_local std::array<Entry, std::size_t{1} << kEntriesBits> entries;
    const std::size_t hash =
        std::hash<std::string_view>{}(country)*0x9E3779B97F4A7C15u ^ std::hash<std::string_view>{}(local) ^ database;
    Entry &entry = entries[hash >> (8 * sizeof hash - kEntriesBits)];
    if (entry.fields && entry.database == database && entry.fields->countryText == country &&
        entry.fields->localText == local)
        return entry.fields;
    entry.database = database;
    entry.fields = std::make_shared<const tarnwell::AnswerFields>(tarnwell::ReadAnswerFields(country, local, database));
    return entry.fields;
}

}  // namespace site
