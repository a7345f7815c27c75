// What the site answers, independent of the HTTP library that carries it:
// a request as the server read it in, a reply to send back. The engine, the
// corrections store and the rate limiter come in through SiteState, so that
// tests drive the handler with their own.
#pragma once

#include "html_page.h"
#include "network.h"
#include "rate_limiter.h"
#include "site_metrics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace site {

class CorrectionsStore;
class SiteEngine;

struct SiteRequest {
    std::string method;
    std::string path;
    std::optional<std::string> ip;  // the ip parameter, percent-decoded, any bytes
    std::string accept;
    std::string host;  // the Host header, as sent
    tarnwell::IpAddress caller;
    CorrectionFormValues form;  // POST /ip/correction
};

struct Reply {
    unsigned status = 200;
    std::string_view contentType;  // a constant's
    std::string body;
    // The names are constants' too: no allocation for them on every answer.
    std::vector<std::pair<std::string_view, std::string>> headers;
};

struct SiteState {
    const SiteEngine *engine = nullptr;  // never null once serving
    CorrectionsStore *store = nullptr;
    RateLimiter *limiter = nullptr;
    SiteMetrics metrics;
    // Who may read /metrics; to anyone else it does not exist.
    std::vector<tarnwell::Network> metricsReaders;
};

Reply HandleRequest(const SiteRequest &request, SiteState &state);

// For requests refused before they reach HandleRequest (a body over the
// limit): a plain reply with a short reason.
Reply StatusReply(unsigned status, std::string_view reason);

}  // namespace site
