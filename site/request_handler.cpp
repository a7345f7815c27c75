#include "request_handler.h"

#include "address_reader.h"
#include "address_writer.h"
#include "caller_address.h"
#include "corrections_store.h"
#include "json_text.h"
#include "routes.h"
#include "site_engine.h"
#include "text_fields.h"
#include "typed_address.h"

namespace site {

namespace {

constexpr const char *kPlain = "text/plain; charset=utf-8";
constexpr const char *kMetrics = "text/plain; version=0.0.4; charset=utf-8";
constexpr const char *kJson = "application/json";
constexpr const char *kHtml = "text/html; charset=utf-8";

// The page may use its own inline style and send its forms here; nothing
// else, and it may not be framed.
constexpr const char *kPagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

constexpr std::string_view kNotAnAddress = "not an IP address";
// Cache-Control and Vary, which HandleRequest adds to every answer.
constexpr std::size_t kHeadersOfEveryAnswer = 2;

Reply Html(unsigned status, std::string body)
{
    return {
        status, kHtml, std::move(body), {{"Content-Security-Policy", kPagePolicy}, {"Referrer-Policy", "no-referrer"}}};
}

// JSON is read by pages of other sites too; it says nothing that the caller
// could not ask for itself, so any origin may read it.
Reply Respond(Format format, unsigned status, std::string body)
{
    Reply reply{status, format == Format::Json ? kJson : kPlain, std::move(body), {}};
    // Room for this header and those of every answer, in one allocation.
    reply.headers.reserve(1 + kHeadersOfEveryAnswer);
    if (format == Format::Json)
        reply.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return reply;
}

Reply NotFound(const SiteRequest &request)
{
    switch (PreferredFormat(request.accept, true)) {
    case Format::Html:
        return Html(404, StatusPageHtml("找不到该页面", "您要找的页面不存在。"));
    case Format::Json:
        return Respond(Format::Json, 404, ErrorJson("not found"));
    case Format::Plain:
        break;
    }
    return StatusReply(404, "Not Found");
}

// The one field /country, /city or /asn answers; empty where the answer
// gives none, so that a script reads an empty line.
std::string PlainField(const Answer &answer, Endpoint endpoint)
{
    if (endpoint == Endpoint::City)
        return answer.read->fields.city;
    if (endpoint == Endpoint::Asn)
        return answer.read->fields.asNumber != 0 ? "AS" + std::to_string(answer.read->fields.asNumber) : std::string();
    return answer.country;
}

LookupPage PageFor(const SiteRequest &request, SiteState &state)
{
    LookupPage page;
    page.databases = state.engine->LoadedDatabases();
    page.host = request.host;
    if (request.ip) {
        page.askedFor = *request.ip;
        // The page's box is read as a person types into it; /json and
        // /getip stay strict for programs.
        const std::optional<std::string> typed = tarnwell::FoldTypedAddressUtf8(*request.ip);
        const std::optional<tarnwell::IpAddress> address =
            typed ? tarnwell::ReadAddress(*typed, tarnwell::kSiteForms) : std::nullopt;
        if (!address) {
            page.problem = "不是IP地址";
            return page;
        }
        page.answer = state.engine->Locate(*address);
    } else {
        page.answer = state.engine->Locate(request.caller);
    }
    state.metrics.CountLookup();
    return page;
}

Reply Page(const SiteRequest &request, SiteState &state)
{
    const LookupPage page = PageFor(request, state);
    return Html(page.problem.empty() ? 200 : 400, LookupPageHtml(page));
}

Reply Lookup(const SiteRequest &request, SiteState &state, Endpoint endpoint)
{
    const Format format = endpoint == Endpoint::Json  ? Format::Json
                          : IsFieldEndpoint(endpoint) ? Format::Plain
                                                      : PreferredFormat(request.accept, endpoint == Endpoint::Root);
    if (format == Format::Html)
        return Page(request, state);
    std::optional<tarnwell::IpAddress> address = request.caller;
    if (request.ip)
        address = tarnwell::ReadAddress(*request.ip, tarnwell::kSiteForms);
    if (!address)
        return format == Format::Json ? Respond(format, 400, ErrorJson(kNotAnAddress))
                                      : Respond(format, 400, std::string(kNotAnAddress) + "\n");
    if (format == Format::Plain && !IsFieldEndpoint(endpoint))
        return Respond(format, 200, tarnwell::AddressText(*address) + "\n");
    const Answer answer = state.engine->Locate(*address);
    state.metrics.CountLookup();
    if (format == Format::Json)
        return Respond(format, 200, AnswerJson(answer));
    return Respond(format, 200, ControlsEscaped(PlainField(answer, endpoint)) + "\n");
}

Reply Health(const SiteState &state)
{
    if (!state.engine->AnyLoaded())
        return StatusReply(503, "no database loaded");
    return {200, kPlain, "ok\n", {}};
}

Reply Correct(const SiteRequest &request, SiteState &state)
{
    const CorrectionCheck check = CheckCorrection(request.form);
    if (!check.correction) {
        state.metrics.CountCorrection(CorrectionResult::Invalid);
        return Html(400, CorrectionRefusedHtml(check.problems, request.form));
    }
    const RateLimiter::Decision rate = state.limiter->Take(request.caller, RateLimiter::Clock::now());
    if (!rate.allowed) {
        state.metrics.CountCorrection(CorrectionResult::Limited);
        const std::string wait = rate.retryAfter ? std::to_string(rate.retryAfter->count()) : "";
        Reply reply =
            Html(429, StatusPageHtml("提交过于频繁", rate.retryAfter ? "您提交得太频繁了，请" + wait + "秒后再试。"
                                                                     : "本站暂不接受反馈。"));
        if (rate.retryAfter)
            reply.headers.emplace_back("Retry-After", wait);
        return reply;
    }
    if (!state.store || !state.store->Add(*check.correction, tarnwell::AddressText(request.caller))) {
        state.metrics.CountCorrection(CorrectionResult::Unsaved);
        return Html(503, StatusPageHtml("暂时无法保存", "您的反馈暂时无法保存，请稍后再试。"));
    }
    state.metrics.CountCorrection(CorrectionResult::Stored);
    // Only now, with the row committed, is the visitor thanked.
    Reply reply = Html(303, StatusPageHtml("感谢您的反馈", "请前往 /ip/thanks"));
    reply.headers.emplace_back("Location", "/ip/thanks");
    return reply;
}

}  // namespace

Reply StatusReply(unsigned status, std::string_view reason)
{
    return {status, kPlain, std::to_string(status) + " " + std::string(reason) + "\n", {}};
}

Reply HandleRequest(const SiteRequest &request, SiteState &state)
{
    Endpoint endpoint = EndpointOf(request.path);
    if (endpoint == Endpoint::Metrics && !IsTrusted(state.metricsReaders, request.caller))
        endpoint = Endpoint::Unknown;
    if (endpoint == Endpoint::Unknown) {
        Reply reply = NotFound(request);
        reply.headers.emplace_back("Vary", "Accept");
        return reply;
    }
    if (!MethodAllowed(endpoint, request.method)) {
        Reply reply = StatusReply(405, "Method Not Allowed");
        reply.headers.emplace_back("Allow", std::string(AllowedMethods(endpoint)));
        return reply;
    }
    Reply reply;
    switch (endpoint) {
    case Endpoint::Page:
        reply = Page(request, state);
        break;
    case Endpoint::Thanks:
        reply = Html(200, ThanksPageHtml());
        break;
    case Endpoint::Correction:
        reply = Correct(request, state);
        break;
    case Endpoint::Health:
        reply = Health(state);
        break;
    case Endpoint::Metrics:
        reply = {200, kMetrics, state.metrics.Text(state.engine->LoadedDatabases()), {}};
        break;
    default:
        reply = Lookup(request, state, endpoint);
        break;
    }
    // Every answer depends on who asks and how.
    reply.headers.reserve(reply.headers.size() + kHeadersOfEveryAnswer);
    reply.headers.emplace_back("Cache-Control", "no-store");
    reply.headers.emplace_back("Vary", "Accept");
    return reply;
}

}  // namespace site
