#include "command_line.h"

#include "network.h"

#include <charconv>
#include <functional>
#include <map>

namespace site {

const char *const kUsage =
    "Usage: tarnwell-site [OPTIONS]\n"
    "       tarnwell-site corrections [--corrections FILE] list [new|accepted|rejected|all]\n"
    "       tarnwell-site corrections [--corrections FILE] accept|reject ID...\n"
    "       tarnwell-site corrections [--corrections FILE] export\n"
    "\n"
    "Serves /getip, /json, /country, the page /ip/ and its corrections, /healthz and /metrics.\n"
    "  --listen ADDR:PORT          listen there (repeatable; [::]:PORT takes IPv4 too);\n"
    "                              default 127.0.0.1:8080; port 0 picks a free one\n"
    "  --data DIR                  databases from DIR; default the program's folder\n"
    "  --trusted-proxy CIDR        believe the forwarded header from there (repeatable)\n"
    "  --forwarded-header NAME     X-Forwarded-For (default), X-Real-IP or Forwarded;\n"
    "                              the other two are ignored\n"
    "  --metrics-from CIDR         who may read /metrics (repeatable); default loopback\n"
    "  --corrections FILE          the corrections store (SQLite); default corrections.sqlite\n"
    "  --access-log FILE           one line per request; - for standard output\n"
    "  --threads N                 worker threads; default one per processor it may use\n"
    "  --max-connections N         default 4096\n"
    "  --max-connections-per-address N   per IPv4 address or IPv6 /64; default 128\n"
    "  --max-connections-per-48 N  per IPv6 /48; default 512 (trusted proxies: no limit)\n"
    "  --idle-timeout SECONDS      close a silent connection; default 15\n"
    "  --header-timeout SECONDS    the whole request head, from its first byte; default 10\n"
    "  --max-header-bytes N        request line and headers; default 16384\n"
    "  --max-body-bytes N          default 8192\n"
    "  --corrections-per-hour N    per IPv4 address or IPv6 /64; default 20\n"
    "  --corrections-per-hour-per-48 N   per IPv6 /48; default 60\n"
    "  --corrections-per-hour-total N    stored by everyone together; default 600\n"
    "  --remembered-senders N      rate buckets kept, the idlest forgotten; default 100000\n"
    "SIGHUP reloads the databases and reopens the access log; SIGTERM or SIGINT stops.\n";

namespace {

bool ReadNumber(std::string_view text, unsigned long long max, unsigned long long &value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value <= max;
}

bool ReadUnsigned(std::string_view text, unsigned minimum, unsigned &value)
{
    unsigned long long read;
    if (!ReadNumber(text, 1000000000, read) || read < minimum)
        return false;
    value = static_cast<unsigned>(read);
    return true;
}

// Splits "--name=value" or takes the value from the next argument.
bool TakeValue(const std::vector<std::string> &arguments, std::size_t &at, std::string &name, std::string &value)
{
    const std::string &argument = arguments[at];
    const std::size_t equals = argument.find('=');
    if (equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
        return true;
    }
    name = argument;
    if (at + 1 >= arguments.size())
        return false;
    value = arguments[++at];
    return true;
}

std::string ParseServe(const std::vector<std::string> &arguments, ServeOptions &options)
{
    const std::map<std::string, std::pair<unsigned *, unsigned>> numbers = {
        {"--threads", {&options.threads, 1}},
        {"--max-connections", {&options.maxConnections, 1}},
        {"--max-connections-per-address", {&options.connectionsPerClient.perClient, 1}},
        {"--max-connections-per-48", {&options.connectionsPerClient.perIpv6Site, 1}},
        {"--idle-timeout", {&options.idleSeconds, 1}},
        {"--header-timeout", {&options.headerSeconds, 1}},
        {"--max-header-bytes", {&options.maxHeaderBytes, 1024}},
        {"--max-body-bytes", {&options.maxBodyBytes, 256}},
        {"--corrections-per-hour", {&options.corrections.perSender, 0}},
        {"--corrections-per-hour-per-48", {&options.corrections.perIpv6Site, 0}},
        {"--corrections-per-hour-total", {&options.corrections.total, 0}},
        {"--remembered-senders", {&options.corrections.rememberedSenders, 2}},
    };
    const std::map<std::string, std::vector<tarnwell::Network> *> networks = {
        {"--trusted-proxy", &options.trustedProxies},
        {"--metrics-from", &options.metricsReaders},
    };
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        if (arguments[at].rfind("--", 0) != 0)
            return "unexpected argument " + arguments[at];
        std::string name, value;
        if (!TakeValue(arguments, at, name, value) || value.empty())
            return name + " needs a value";
        if (const auto number = numbers.find(name); number != numbers.end()) {
            if (!ReadUnsigned(value, number->second.second, *number->second.first))
                return name + " needs a number of at least " + std::to_string(number->second.second) + ", not " + value;
        } else if (name == "--listen") {
            const std::optional<ListenAddress> listen = ParseListenAddress(value);
            if (!listen)
                return "--listen needs ADDRESS:PORT or [IPV6]:PORT, not " + value;
            options.listen.push_back(*listen);
        } else if (const auto list = networks.find(name); list != networks.end()) {
            const std::optional<tarnwell::Network> network = tarnwell::ReadNetwork(value, tarnwell::kSiteForms);
            if (!network)
                return name + " needs an address or a network (CIDR), not " + value;
            list->second->push_back(*network);
        } else if (name == "--forwarded-header") {
            const std::optional<ForwardedHeader> header = ForwardedHeaderNamed(value);
            if (!header)
                return "--forwarded-header needs X-Forwarded-For, X-Real-IP or Forwarded, not " + value;
            options.forwardedHeader = *header;
        } else if (name == "--data") {
            options.dataFolder = value;
        } else if (name == "--corrections") {
            options.correctionsFile = value;
        } else if (name == "--access-log") {
            options.accessLog = value;
        } else {
            return "unknown option " + name;
        }
    }
    if (options.listen.empty())
        options.listen.push_back(*ParseListenAddress("127.0.0.1:8080"));
    if (options.metricsReaders.empty())
        options.metricsReaders = {*tarnwell::ReadNetwork("127.0.0.0/8", tarnwell::kSiteForms),
                                  *tarnwell::ReadNetwork("::1/128", tarnwell::kSiteForms)};
    return {};
}

std::string ParseCorrections(const std::vector<std::string> &arguments, CorrectionsCommand &command)
{
    std::size_t at = 1;
    while (at < arguments.size() && arguments[at].rfind("--", 0) == 0) {
        std::string name, value;
        if (!TakeValue(arguments, at, name, value) || value.empty())
            return name + " needs a value";
        if (name != "--corrections")
            return "unknown option " + name;
        command.correctionsFile = value;
        ++at;
    }
    if (at >= arguments.size())
        return "corrections needs list, accept, reject or export";
    const std::string &action = arguments[at++];
    const std::vector<std::string> rest(arguments.begin() + static_cast<std::ptrdiff_t>(at), arguments.end());
    if (action == "list") {
        command.action = CorrectionsAction::List;
        command.status = rest.empty() ? "new" : rest[0];
        if (rest.size() > 1 || (command.status != "new" && command.status != "accepted" &&
                                command.status != "rejected" && command.status != "all"))
            return "list takes new, accepted, rejected or all";
    } else if (action == "accept" || action == "reject") {
        command.action = action == "accept" ? CorrectionsAction::Accept : CorrectionsAction::Reject;
        if (rest.empty())
            return action + " needs the numbers of the corrections";
        for (const std::string &id : rest) {
            unsigned long long number;
            if (!ReadNumber(id, INT64_MAX, number) || number == 0)
                return action + " needs numbers, not " + id;
            command.ids.push_back(static_cast<std::int64_t>(number));
        }
    } else if (action == "export") {
        command.action = CorrectionsAction::Export;
        if (!rest.empty())
            return "export takes no arguments";
    } else {
        return "unknown corrections command " + action;
    }
    return {};
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text)
{
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find("]:");
        if (close == std::string_view::npos)
            return std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        // Brackets are for IPv6 alone.
        if (host.find(':') == std::string_view::npos)
            return std::nullopt;
    } else {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    const std::optional<tarnwell::IpAddress> address = tarnwell::ReadAddress(host, tarnwell::kSiteForms);
    unsigned long long number;
    if (!address || !ReadNumber(port, 65535, number))
        return std::nullopt;
    return ListenAddress{*address, static_cast<std::uint16_t>(number)};
}

CommandLine ParseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine line;
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        line.kind = CommandLine::Kind::Help;
        return line;
    }
    if (!arguments.empty() && arguments[0] == "corrections") {
        line.kind = CommandLine::Kind::Corrections;
        line.error = ParseCorrections(arguments, line.corrections);
        return line;
    }
    line.error = ParseServe(arguments, line.serve);
    return line;
}

}  // namespace site
