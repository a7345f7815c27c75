#include "site_metrics.h"

namespace site {

namespace {

constexpr std::string_view kPrefix = "tarnwell_site_";

// A label value: backslash, double quote and line feed escaped, as the
// format asks.
std::string LabelValue(std::string_view text)
{
    std::string value;
    for (const char c : text) {
        if (c == '\\' || c == '"')
            value += '\\';
        if (c == '\n')
            value += "\\n";
        else
            value += c;
    }
    return value;
}

void HelpAndType(std::string &text, std::string_view name, std::string_view type, std::string_view help)
{
    text.append("# HELP ").append(kPrefix).append(name).append(" ").append(help).append("\n");
    text.append("# TYPE ").append(kPrefix).append(name).append(" ").append(type).append("\n");
}

void Sample(std::string &text, std::string_view name, std::string_view labels, std::uint64_t value)
{
    text.append(kPrefix).append(name);
    if (!labels.empty())
        text.append("{").append(labels).append("}");
    text.append(" ").append(std::to_string(value)).append("\n");
}

const char *EndpointLabel(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::Root:
        return "/";
    case Endpoint::GetIp:
        return "/getip";
    case Endpoint::Json:
        return "/json";
    case Endpoint::Country:
        return "/country";
    case Endpoint::City:
        return "/city";
    case Endpoint::Asn:
        return "/asn";
    case Endpoint::Page:
        return "/ip/";
    case Endpoint::Correction:
        return "/ip/correction";
    case Endpoint::Thanks:
        return "/ip/thanks";
    case Endpoint::Health:
        return "/healthz";
    case Endpoint::Metrics:
        return "/metrics";
    case Endpoint::Unknown:
        break;
    }
    return "other";
}

constexpr const char *kResultLabels[] = {"stored", "invalid", "limited", "unsaved"};

}  // namespace

void SiteMetrics::CountRequest(Endpoint endpoint, unsigned status)
{
    if (status >= kFirstStatus && status - kFirstStatus < kStatuses)
        Mine().requests[static_cast<std::size_t>(endpoint)][status - kFirstStatus].fetch_add(1,
                                                                                             std::memory_order_relaxed);
}

SiteMetrics::Shard &SiteMetrics::Mine()
{
    static std::atomic<std::size_t> threads{0};
    thread_local const std::size_t shard = threads.fetch_add(1, std::memory_order_relaxed) % kShards;
    return shards_[shard];
}

void SiteMetrics::CountCorrection(CorrectionResult result)
{
    corrections_[static_cast<std::size_t>(result)].fetch_add(1, std::memory_order_relaxed);
}

std::string SiteMetrics::Text(const std::vector<DatabaseRow> &databases) const
{
    std::string text;
    HelpAndType(text, "requests_total", "counter", "Requests answered, by endpoint and status.");
    const auto sum = [this](auto counter) {
        std::uint64_t total = 0;
        for (std::size_t shard = 0; shard < kShards; ++shard)
            total += counter(shards_[shard]).load(std::memory_order_relaxed);
        return total;
    };
    for (std::size_t endpoint = 0; endpoint < kEndpoints; ++endpoint)
        for (unsigned status = 0; status < kStatuses; ++status)
            if (const std::uint64_t count =
                    sum([&](const Shard &shard) -> auto & { return shard.requests[endpoint][status]; }))
                Sample(text, "requests_total",
                       std::string("endpoint=\"") + EndpointLabel(static_cast<Endpoint>(endpoint)) + "\",status=\"" +
                           std::to_string(status + kFirstStatus) + "\"",
                       count);
    HelpAndType(text, "lookups_total", "counter", "Addresses looked up.");
    Sample(text, "lookups_total", "", sum([](const Shard &shard) -> auto & { return shard.lookups; }));
    HelpAndType(text, "corrections_total", "counter",
                "Corrections sent: stored, invalid (refused by the form), limited (by the rate), unsaved (the store "
                "failed).");
    for (std::size_t result = 0; result < kResults; ++result)
        Sample(text, "corrections_total", std::string("result=\"") + kResultLabels[result] + "\"",
               corrections_[result].load(std::memory_order_relaxed));
    HelpAndType(text, "reloads_total", "counter", "Reloads of the databases (SIGHUP).");
    Sample(text, "reloads_total", "", reloads_.load(std::memory_order_relaxed));
    HelpAndType(text, "connections_refused_total", "counter", "Connections refused at accept, a limit reached.");
    Sample(text, "connections_refused_total", "", refusedConnections_.load(std::memory_order_relaxed));
    HelpAndType(text, "database_records", "gauge", "Records of each loaded database.");
    for (const DatabaseRow &row : databases)
        Sample(text, "database_records", "database=\"" + LabelValue(row.file) + "\"", row.records);
    HelpAndType(text, "database_info", "gauge", "Each loaded database's edition, as its version record says.");
    for (const DatabaseRow &row : databases)
        Sample(text, "database_info",
               "database=\"" + LabelValue(row.file) + "\",edition=\"" + LabelValue(row.edition) + "\"", 1);
    return text;
}

}  // namespace site
