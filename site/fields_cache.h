// An answer's structured fields and its JSON, made once for the answers a
// thread met lately. The fields module searches its tables row by row, some
// microseconds an answer: more than the rest of a /json request, while the
// answers themselves recur (a few thousand cover most traffic).
#pragma once

#include "answer.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace site {

// What tarnwell::ReadAnswerFields gives for the texts and the database, and
// their JSON, shared with earlier requests of this thread that met the same
// answer.
std::shared_ptr<const ReadAnswer> FieldsOfAnswer(std::string_view country, std::string_view local,
                                                 std::uint32_t database);

}  // namespace site
