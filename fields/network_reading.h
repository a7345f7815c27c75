// The network an answer's local text names: its operator and, in list texts,
// its AS.
#pragma once

#include "answer_fields.h"

#include <string_view>

namespace tarnwell {

// Fills the operator and AS fields. `listText` says the text may carry an
// AS number as the range lists write it ("AS4134 Chinanet", "电信 AS4134").
void ReadNetwork(std::string_view localText, bool listText, AnswerFields &fields);

}  // namespace tarnwell
