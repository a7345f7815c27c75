// What the request handler asks of the engine: an address's answer, and the
// loaded databases with their record counts and editions that the page and
// /metrics show. Databases (databases.h) answers from the real engine; the
// handler sees only this, so that it builds and is tested without the
// program's loading and reloading around it.
#pragma once

#include "answer.h"
#include "ip_address.h"

#include <vector>

namespace site {

class SiteEngine {
public:
    virtual ~SiteEngine() = default;

    // Safe from any thread, and while the databases are being reloaded.
    virtual Answer Locate(const tarnwell::IpAddress &address) const = 0;

    // In the order of the window's version report; empty when nothing is
    // loaded.
    virtual std::vector<DatabaseRow> LoadedDatabases() const = 0;

    // Whether any database is loaded, without looking editions up.
    virtual bool AnyLoaded() const = 0;
};

}  // namespace site
