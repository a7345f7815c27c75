// Which endpoint a request names, which methods it takes, and in which form
// the client wants the answer.
#pragma once

#include <string_view>

namespace site {

enum class Endpoint { Root, GetIp, Json, Country, City, Asn, Page, Correction, Thanks, Health, Metrics, Unknown };

// /country, /city and /asn: one field of the answer as plain text.
bool IsFieldEndpoint(Endpoint endpoint);

// The path without its query. Paths are matched exactly: nothing here reads
// a file, so there is no path to normalise.
Endpoint EndpointOf(std::string_view path);

// The Allow header of the endpoint: "GET, HEAD" or "POST".
std::string_view AllowedMethods(Endpoint endpoint);

bool MethodAllowed(Endpoint endpoint, std::string_view method);

enum class Format { Plain, Json, Html };

// From an Accept header, q-values honoured: each form (the page where the
// endpoint has one, JSON, plain text) gets the quality of the most specific
// range that matches it (text/html or application/xhtml+xml, application/json,
// text/plain; then text/* or application/*; then */*), and the highest wins.
// Among equals a form named outright beats one reached by a wildcard; among
// those named outright the page beats JSON beats plain text (a browser that
// lists both), among wildcards plain text beats JSON beats the page (curl's
// */*, wget, the windows, which send no Accept). Nothing acceptable, or no
// header at all: plain text.
Format PreferredFormat(std::string_view accept, bool pageAllowed);

}  // namespace site
