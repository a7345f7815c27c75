// What the public-address query shows for the answer it got: the address and
// its location, or what went wrong.
#pragma once

#include "exchange.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace ostrel {

// The first line of an answer, trimmed: an address is one short line.
std::u16string AnswerLine(std::u16string_view text);

// The address an answer gives: its first line, trimmed, when that is a
// literal address; nothing for any other answer.
std::optional<std::u16string> AddressInAnswer(std::u16string_view text);

// txOut after the query. `getIp` is the location of an address; `host` and
// `limit` name the site and the silence limit in the reasons.
std::u16string PublicAddressReport(const Answer &answer, std::u16string_view host, std::chrono::milliseconds limit,
                                   const std::function<std::u16string(const std::u16string &)> &getIp);

}  // namespace ostrel
