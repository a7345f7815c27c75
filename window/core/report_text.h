// The version report: one pair of lines per loaded database, built from the
// engine's catalogue and the answers for each database's edition address.
// Pure text work; the window supplies the catalogue and the lookups.
#pragma once

#include "tarnwell_engine.h"

#include <functional>
#include <string>
#include <vector>

namespace ostrel {

using Catalogue = std::vector<tarnwell::CatalogueEntry<std::u16string>>;
using LocationFn = std::function<std::u16string(const tarnwell::IpAddress &address)>;

// The text txOut shows after a reload that left `catalogue`. The edition of
// a database, as the report shows it, is the location `getIp` gives for its
// edition address: an ordinary lookup, through the engine's whole order of
// precedence, so that with both QQWry.db and QQWry.dat loaded both lines show
// QQWry.db's answer, and a user range covering the address answers first.
// A file that was there but refused is named with the reason.
std::u16string VersionReportText(const Catalogue &catalogue, const LocationFn &getIp);

}  // namespace ostrel
