// A correction as a visitor sends it from the page: an address, a network or
// a range, the two texts suggested for it and a note. Checked here before
// anything is stored.
#pragma once

#include "html_page.h"
#include "ip_address.h"

#include <optional>
#include <string>
#include <vector>

namespace site {

// Characters, not bytes: 60 characters of Chinese text fit the 254 bytes a
// MyIP.dbf text field holds in GB18030.
inline constexpr std::size_t kCorrectionTextCharacters = 60;
inline constexpr std::size_t kCorrectionNoteCharacters = 500;

struct Correction {
    tarnwell::IpAddress first;
    tarnwell::IpAddress last;
    std::string country;
    std::string local;
    std::string note;
};

struct CorrectionCheck {
    std::optional<Correction> correction;
    std::vector<std::string> problems;  // in Chinese, for the page
};

// `start` is an address or a network (a.b.c.0/24, 2001:db8::/48); `end`, when
// given, the last address of the range, of the same family and not below the
// first. `country` is required; no text may hold control characters or bytes
// that are not UTF-8, and `country` and `local` may not start as a
// spreadsheet formula.
CorrectionCheck CheckCorrection(const CorrectionFormValues &values);

}  // namespace site
