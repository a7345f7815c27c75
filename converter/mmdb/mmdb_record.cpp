#include "mmdb_record.h"

#include "answer_fields.h"

namespace tarnwell {
namespace {

// Names in the record's languages; a language without a name is left out,
// as readers fall back to the next locale they are given.
MmdbValue names(const std::string &zh, const std::string &en)
{
    MmdbValue::Map map{{"zh-CN", {zh}}};
    if (!en.empty())
        map.push_back({"en", {en}});
    return {std::move(map)};
}

}  // namespace

MmdbValue RecordOfAnswer(const ExportAnswer &answer)
{
    const AnswerFields fields = ReadAnswerFields(answer.country, answer.local, answer.databaseBit);
    MmdbValue::Map record;
    if (!fields.continentCode.empty())
        record.push_back({"continent",
                          {MmdbValue::Map{{"code", {fields.continentCode}},
                                          {"names", names(fields.continent.zh, fields.continent.en)}}}});
    if (!fields.countryIso.empty())
        record.push_back({"country",
                          {MmdbValue::Map{{"iso_code", {fields.countryIso}},
                                          {"names", names(fields.country.zh, fields.country.en)}}}});
    if (!fields.subdivisionIso.empty()) {
        // GeoIP2 writes a subdivision's code without its country's ("JS" of CN-JS).
        const std::size_t dash = fields.subdivisionIso.find('-');
        record.push_back(
            {"subdivisions",
             {MmdbValue::Array{{MmdbValue::Map{{"iso_code", {fields.subdivisionIso.substr(dash + 1)}},
                                               {"names", names(fields.subdivision.zh, fields.subdivision.en)}}}}}});
    }
    if (!fields.city.empty())
        record.push_back({"city", {MmdbValue::Map{{"names", names(fields.city, {})}}}});
    if (fields.asNumber != 0) {
        record.push_back({"autonomous_system_number", {fields.asNumber}});
        record.push_back({"autonomous_system_organization", {fields.asName}});
    }
    // The texts are exactly the engine's, so that a reader of the file can
    // show what Tarnwell's own programs show.
    MmdbValue::Map own = {
        {"country", {answer.country}},
        {"local", {answer.local}},
    };
    if (!fields.operatorName.empty())
        own.push_back({"operator", {fields.operatorName}});
    own.push_back({"database", {std::string(answer.database)}});
    own.push_back({"edition", {std::string(answer.edition)}});
    record.push_back({"tarnwell", {std::move(own)}});
    return {std::move(record)};
}

}  // namespace tarnwell
