// Which endpoint a request names, which methods it takes, and in which form
// the client wants the answer.
#pragma once

#include <string_view>

namespace site {

enum class Endpoint { Root, GetIp, Json, Page, Correction, Thanks, Unknown };

// The path without its query. Paths are matched exactly: nothing here reads
// a file, so there is no path to normalise.
Endpoint EndpointOf(std::string_view path);

// The Allow header of the endpoint: "GET, HEAD" or "POST".
std::string_view AllowedMethods(Endpoint endpoint);

bool MethodAllowed(Endpoint endpoint, std::string_view method);

enum class Format { Plain, Json, Html };

// From an Accept header: a browser (text/html or application/xhtml+xml
// listed) gets the page where the endpoint has one, a client that lists
// application/json gets JSON, everyone else (curl's */*, wget, the windows,
// which send no Accept) the plain answer. A type with q=0 is not wanted.
Format PreferredFormat(std::string_view accept, bool pageAllowed);

}  // namespace site
