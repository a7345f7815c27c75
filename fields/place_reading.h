// The place an answer's country text names: country, continent, province of
// China and city.
#pragma once

#include "answer_fields.h"

#include <string_view>

namespace tarnwell {

// Fills the country, continent, subdivision and city fields from the text's
// first words.
void ReadPlace(std::string_view countryText, AnswerFields &fields);

}  // namespace tarnwell
