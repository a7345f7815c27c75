// Text in application/x-www-form-urlencoded form: a request's query and the
// correction form's body, and the percent-encoding of a path. Decoded by
// uriparser; a malformed escape ("%zz") stays as it was sent, and a decoded
// NUL stays in the text, so that the site's checks see it and refuse it.
#pragma once

#include "correction_form.h"

#include <optional>
#include <string>
#include <string_view>

namespace site {

// A path with its escapes decoded ("+" stays "+").
std::string DecodedPath(std::string_view path);

// The last value of `name` in `text` ("a=1&b=2"), decoded with "+" as a
// blank; none when `name` is absent or has no "=".
std::optional<std::string> FormValue(std::string_view text, std::string_view name);

// The correction form's fields in a body; a field sent twice counts as its
// last copy, unknown fields are ignored.
CorrectionFormValues CorrectionFormFields(std::string_view body);

}  // namespace site
