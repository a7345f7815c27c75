// The site's use of the engine it carries inside, through the engine's typed
// face (tarnwell_engine.h) and the reloads of the public header: loading the
// databases from one folder, looking addresses up, and the list of loaded
// databases the page shows.
#pragma once

#include "answer.h"
#include "site_engine.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace site {

// The folder of the running program, links followed.
std::string ProgramFolder();

// Loads the files of the engine's catalogue (QQWry.dat, QQWry.db, Sixlode.db
// and MyIP.dbf, names in any case) from `folder` into their slots; a file that is absent leaves its slot
// empty. Each file is published whole, so lookups running meanwhile see the
// old or the new database, never a part of one. Returns the
// mask of the slots that loaded.
std::uint32_t LoadDatabases(const std::string &folder);

// The engine's answer with its fields; safe from any thread. `loadedMask`
// is the slots loaded, as LoadDatabases returned them.
Answer Locate(const tarnwell::IpAddress &address, std::uint32_t loadedMask);

// The loaded databases among `mask` in the order of the window's version
// report, each with its record count and edition: the file's own answer for
// its edition address, empty when it has none.
std::vector<DatabaseRow> LoadedDatabases(std::uint32_t mask);

// The engine as the request handler sees it: the databases of one folder,
// loaded again on each Load.
class Databases final : public SiteEngine {
public:
    // Returns the mask of the slots that loaded, as LoadDatabases does.
    std::uint32_t Load(const std::string &folder) { return mask_ = LoadDatabases(folder); }

    Answer Locate(const tarnwell::IpAddress &address) const override { return site::Locate(address, mask_.load()); }
    std::vector<DatabaseRow> LoadedDatabases() const override { return site::LoadedDatabases(mask_.load()); }
    bool AnyLoaded() const override { return mask_.load() != 0; }

private:
    std::atomic<std::uint32_t> mask_{0};
};

}  // namespace site
