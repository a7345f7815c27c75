#include "url_encoded.h"

#include <uriparser/Uri.h>

#include <algorithm>

namespace site {

namespace {

std::string Unescaped(std::string_view text, bool plusIsBlank)
{
    std::string decoded(text);
    // Most paths, names and values hold nothing to decode.
    if (std::none_of(text.begin(), text.end(), [plusIsBlank](char c) { return c == '%' || (plusIsBlank && c == '+'); }))
        return decoded;
    // In place: the end comes back, so a decoded NUL does not cut the text.
    const char *end = uriUnescapeInPlaceExA(decoded.data(), plusIsBlank ? URI_TRUE : URI_FALSE, URI_BR_DONT_TOUCH);
    decoded.resize(static_cast<std::size_t>(end - decoded.data()));
    return decoded;
}

// Calls `take(name, value)` for each "name=value" pair, both still encoded;
// a pair without "=" has no value and is skipped.
template <typename Take>
void EachPair(std::string_view text, Take take)
{
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos)
            take(Unescaped(pair.substr(0, equals), true), pair.substr(equals + 1));
        if (amp == std::string_view::npos)
            break;
        text.remove_prefix(amp + 1);
    }
}

}  // namespace

std::string DecodedPath(std::string_view path)
{
    return Unescaped(path, false);
}

std::optional<std::string> FormValue(std::string_view text, std::string_view name)
{
    std::optional<std::string> found;
    EachPair(text, [&](const std::string &key, std::string_view value) {
        if (key == name)
            found = Unescaped(value, true);
    });
    return found;
}

CorrectionFormValues CorrectionFormFields(std::string_view body)
{
    CorrectionFormValues form;
    EachPair(body, [&](const std::string &key, std::string_view value) {
        std::string *field = key == "start"     ? &form.start
                             : key == "end"     ? &form.end
                             : key == "country" ? &form.country
                             : key == "local"   ? &form.local
                             : key == "note"    ? &form.note
                                                : nullptr;
        if (field)
            *field = Unescaped(value, true);
    });
    return form;
}

}  // namespace site
