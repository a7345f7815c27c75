#include "mmdb_file.h"

#include "ipv4_in_ipv6.h"

namespace tarnwell {
namespace {

// The metadata begins after the last occurrence of this marker.
constexpr std::string_view kMetadataMarker = "\xAB\xCD\xEFMaxMind.com";
// GeoIP2 readers open a file as a City database only when its type says so.
constexpr std::string_view kDatabaseType = "Tarnwell-City";

std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

MmdbValue metadata(const FolderAnswers &answers, const MmdbFileSummary &summary, uint64_t buildEpoch)
{
    const std::string from = joined(answers.databases);
    return {MmdbValue::Map{
        {"binary_format_major_version", {uint16_t{2}}},
        {"binary_format_minor_version", {uint16_t{0}}},
        {"build_epoch", {buildEpoch}},
        {"database_type", {std::string(kDatabaseType)}},
        {"description",
         {MmdbValue::Map{
             {"en", {"Tarnwell IP locations from " + from}},
             {"zh-CN", {"Tarnwell IP地址位置，来自 " + from}},
         }}},
        {"ip_version", {uint16_t{6}}},
        {"languages", {MmdbValue::Array{{std::string("zh-CN")}, {std::string("en")}}}},
        {"node_count", {summary.nodeCount}},
        {"record_size", {summary.recordSize}},
    }};
}

}  // namespace

bool WriteMmdbFile(const FolderAnswers &answers, const MmdbDataSection &data, uint64_t buildEpoch, std::string &file,
                   MmdbFileSummary &summary)
{
    MmdbTree tree;
    const TreeRecord root = BuildIpv6Tree(tree, answers.ipv4, answers.ipv6);
    file.clear();
    if (!tree.write(root, data.bytes().size(), file, summary.nodeCount, summary.recordSize))
        return false;
    summary.dataBytes = data.bytes().size();
    file.append(16, '\0');
    file += data.bytes();
    file += kMetadataMarker;
    EncodeMmdbValue(metadata(answers, summary, buildEpoch), file);
    return true;
}

}  // namespace tarnwell
