// tarnwell-site: the lookup site the windows talk to, and the command that
// works on the corrections it collects.
#include "access_log.h"
#include "command_line.h"
#include "corrections_csv.h"
#include "corrections_listing.h"
#include "corrections_store.h"
#include "databases.h"
#include "http_server.h"
#include "rate_limiter.h"
#include "request_handler.h"

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <iostream>

namespace {

// glibc's own starting threshold, held there.
constexpr int kMmapThreshold = 128 * 1024;

using namespace site;

int Fail(const std::string &message, int status)
{
    std::cerr << "tarnwell-site: " << message << "\n";
    return status;
}

int RunCorrections(const CorrectionsCommand &command)
{
    std::string error;
    // Listing and exporting only read: they work on a store the caller may
    // not write, such as the service's own.
    const bool reads = command.action == CorrectionsAction::List || command.action == CorrectionsAction::Export;
    std::unique_ptr<CorrectionsStore> store =
        CorrectionsStore::Open(command.correctionsFile, error,
                               reads ? CorrectionsStore::Access::ReadOnly : CorrectionsStore::Access::ReadWrite);
    if (!store)
        return Fail(command.correctionsFile + ": " + error, 1);
    switch (command.action) {
    case CorrectionsAction::List:
        for (const StoredCorrection &row : store->List(command.status))
            std::cout << CorrectionListLine(row);
        return 0;
    case CorrectionsAction::Accept:
    case CorrectionsAction::Reject: {
        const std::string status = command.action == CorrectionsAction::Accept ? "accepted" : "rejected";
        int result = 0;
        for (const std::int64_t id : command.ids)
            if (!store->SetStatus(id, status))
                result = Fail("no correction " + std::to_string(id), 1);
        return result;
    }
    case CorrectionsAction::Export: {
        std::vector<CsvRange> ranges;
        for (const StoredCorrection &row : store->List("accepted"))
            ranges.push_back({row.start, row.end, row.country, row.local});
        std::cout << RangesCsv(ranges);
        return std::cout.good() ? 0 : 1;
    }
    }
    return 1;
}

// Idle connections cost a descriptor each: take every one the system allows.
void RaiseDescriptorLimit()
{
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int Serve(const ServeOptions &options)
{
    // Signals are taken by this thread alone, with sigwait; the server's
    // threads, started below, inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();
    // Each reload reads whole files of megabytes into memory and frees them.
    // glibc raises its mmap threshold past the size of every large block
    // freed, so the next reload's blocks came from the heap instead, where
    // the holes they left kept the resident size creeping up (6.6 MB over
    // ten minutes of a reload every 30 s); a fixed threshold keeps such
    // blocks mapped and given back whole, and the size flat.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);

    const std::string folder = options.dataFolder.empty() ? ProgramFolder() : options.dataFolder;
    Databases databases;
    SiteState state;
    state.engine = &databases;
    if (databases.Load(folder) == 0)
        std::cerr << "tarnwell-site: no database in " << folder << "; every answer is 未知数据\n";

    std::string error;
    std::unique_ptr<CorrectionsStore> store = CorrectionsStore::Open(options.correctionsFile, error);
    if (!store)
        return Fail(options.correctionsFile + ": " + error, 1);
    state.store = store.get();
    RateLimiter limiter(options.corrections);
    state.limiter = &limiter;
    state.metricsReaders = options.metricsReaders;

    AccessLog log;
    if (!options.accessLog.empty() && !log.Open(options.accessLog))
        return Fail("cannot open the access log " + options.accessLog, 1);

    HttpServer server(options, state, log);
    if (!server.Start(error))
        return Fail(error, 1);
    for (const std::string &url : server.Urls())
        std::cerr << "tarnwell-site: listening on " << url << "\n";
    std::cerr << std::flush;

    for (;;) {
        int received = 0;
        if (sigwait(&signals, &received) != 0)
            continue;
        if (received != SIGHUP)
            break;
        // After logrotate's rename, lines would still go to the old file.
        if (!log.Reopen())
            std::cerr << "tarnwell-site: cannot open the access log " << options.accessLog
                      << " again; writing to the old file" << std::endl;
        const std::uint32_t loaded = databases.Load(folder);
        state.metrics.CountReload();
        std::cerr << "tarnwell-site: databases reloaded from " << folder << " (mask " << loaded << ")" << std::endl;
    }
    server.Stop();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.kind == CommandLine::Kind::Help) {
        std::cout << kUsage;
        return 0;
    }
    if (!line.error.empty()) {
        std::cerr << "tarnwell-site: " << line.error << "\n\n" << kUsage;
        return 2;
    }
    if (line.kind == CommandLine::Kind::Corrections)
        return RunCorrections(line.corrections);
    return Serve(line.serve);
}
