// What every benchmark program generates the same way, from fixed seeds: the
// made-up Sixlode.db and MyIP.dbf, and the two sets of addresses; and the
// range starts read from the real files.
//
// Uniform addresses land mostly in a few huge ranges (reserved space, large
// foreign blocks); real traffic comes from many small networks. So each index
// is also met with spread addresses: a range of the loaded index drawn
// uniformly, then an address drawn uniformly inside it; or, to meet another
// reader of the same list on equal terms, a range of the list itself.
#pragma once

#include "../tests/fixtures/dbf_writer.h"
#include "../tests/fixtures/ipdb_writer.h"
#include "image_reader.h"
#include "ipdb.h"
#include "qqwry.h"
#include "tarnwell.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr std::size_t kAddresses = 1'000'000;

// The process's resident memory, in bytes, as the system counts it.
inline double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A caller's record and its buffers, for the wide lookups.
struct WideBuffers {
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY] = {}, local[TARNWELL_TEXT_CAPACITY] = {};
    AddressRecordW record{country, local};
};
constexpr uint64_t kUniformSeed = 20261215;
constexpr uint64_t kSpreadSeed = 20261216;

inline std::vector<uint8_t> readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The range starts of the real files' indexes, in file order, for the floor
// and the spread addresses.
inline std::vector<uint32_t> qqwryDatStarts(const std::vector<uint8_t> &image)
{
    std::vector<uint32_t> starts;
    tarnwell::QQWryIndex index;
    if (tarnwell::ReadQQWryIndex(image, index) == tarnwell::LoadCheck::kPassed)
        for (uint32_t i = 0; i < index.count; ++i)
            starts.push_back(tarnwell::QQWryEntryAt(image, index, i).start);
    return starts;
}

// Key: uint32_t for an IPv4 file, uint64_t (the upper half) for Sixlode.db.
template <class Key = uint32_t>
std::vector<Key> ipdbStarts(const std::vector<uint8_t> &image)
{
    std::vector<Key> starts;
    tarnwell::IpdbLayout layout;
    if (tarnwell::ReadIpdbLayout(image, layout) == tarnwell::LoadCheck::kPassed)
        for (uint64_t i = 0; i < layout.recordCount; ++i) {
            Key start = 0;
            tarnwell::readLe(image, tarnwell::IpdbEntryAt(layout, i), start);
            starts.push_back(start);
        }
    return starts;
}

// The sorted /64 prefixes of the made-up Sixlode.db: 500,000 random ones.
inline std::vector<uint64_t> sixlodePrefixes()
{
    std::mt19937_64 rng(kUniformSeed);
    std::vector<uint64_t> prefixes(500'000);
    for (auto &p : prefixes)
        p = rng();
    std::sort(prefixes.begin(), prefixes.end());
    return prefixes;
}

// Sixlode.db over those prefixes, with 1,000 records shared in turn.
inline std::vector<uint8_t> sixlodeImage()
{
    const auto prefixes = sixlodePrefixes();
    fixtures::IpdbWriter six(8, 3);
    std::vector<uint32_t> records;
    for (int i = 0; i < 1000; ++i)
        records.push_back(six.record("区域" + std::to_string(i), "网络" + std::to_string(i)));
    std::vector<fixtures::IpdbWriter::Entry> entries;
    for (std::size_t i = 0; i < prefixes.size(); ++i)
        entries.push_back({prefixes[i], records[i % records.size()]});
    return six.finish(entries);
}

// A MyIP.dbf of 1,000 ranges of 65,536 addresses from 10.0.0.0 on.
inline std::vector<uint8_t> myIpImage()
{
    std::vector<fixtures::DbfRow> rows;
    for (int i = 0; i < 1000; ++i) {
        char start[16], end[16];
        std::snprintf(start, sizeof start, "%03d.%03d.000.000", 10 + i / 250, i % 250);
        std::snprintf(end, sizeof end, "%03d.%03d.255.255", 10 + i / 250, i % 250);
        rows.push_back({{start, end, "", "", "user", std::to_string(i)}});
    }
    return fixtures::makeDbf(fixtures::kMyIpFields, rows);
}

// Keys drawn uniformly over the whole key space.
template <class Key>
std::vector<Key> uniformKeys(uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::vector<Key> out(kAddresses);
    for (auto &k : out)
        k = static_cast<Key>(rng());
    return out;
}

// Keys drawn range by range over sorted start keys: a range uniformly, then a
// key uniformly from its start up to the next range's start (the last range
// runs to the top of the key space).
template <class Key>
std::vector<Key> spreadKeys(const std::vector<Key> &starts, uint64_t seed, std::size_t count = kAddresses)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::size_t> range(0, starts.size() - 1);
    std::vector<Key> out(count);
    for (auto &k : out) {
        const std::size_t r = range(rng);
        const Key last = r + 1 < starts.size() && starts[r + 1] > starts[r] ? starts[r + 1] - 1
                         : r + 1 < starts.size()                            ? starts[r]
                                                                            : std::numeric_limits<Key>::max();
        k = std::uniform_int_distribution<Key>(starts[r], last)(rng);
    }
    return out;
}

// IPv6 addresses drawn range by range over a range list's lines ("first,last,..."
// with IPv6 addresses): a line uniformly, then an address inside its range.
// The offset into a range is a 128-bit draw reduced modulo the range's size,
// uniform but for the modulo's slight bias towards a huge range's start.
inline std::vector<Ipv6Address> spreadOverList(const std::filesystem::path &list, uint64_t seed,
                                               std::size_t count = kAddresses)
{
    using U128 = unsigned __int128;
    const auto number = [](const std::string &text, U128 &out) {
        in6_addr address;
        if (inet_pton(AF_INET6, text.c_str(), &address) != 1)
            return false;
        out = 0;
        for (uint8_t byte : address.s6_addr)
            out = out << 8 | byte;
        return true;
    };
    std::vector<std::pair<U128, U128>> ranges;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string first, last;
        U128 lo = 0, hi = 0;
        if (std::getline(fields, first, ',') && std::getline(fields, last, ',') && number(first, lo) &&
            number(last, hi) && lo <= hi)
            ranges.emplace_back(lo, hi);
    }
    std::vector<Ipv6Address> out;
    if (ranges.empty())
        return out;
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::size_t> range(0, ranges.size() - 1);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto [lo, hi] = ranges[range(rng)];
        const U128 draw = U128{rng()} << 64 | rng();
        const U128 size = hi - lo + 1;  // 0 only for the whole space
        const U128 address = lo + (size == 0 ? draw : draw % size);
        out.push_back({static_cast<uint64_t>(address), static_cast<uint64_t>(address >> 64)});
    }
    return out;
}

}  // namespace bench
