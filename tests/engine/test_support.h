// Helpers shared by the engine tests: scratch directories for fixture files,
// text conversions for building fixtures and reading answers, and result
// records with their own buffers.
#pragma once

#include "codepage.h"
#include "tarnwell.h"
#include "wide_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir()
    {
        // A random name that nobody holds yet: create_directory reports
        // whether this call made it.
        std::random_device random;
        do
            path_ = std::filesystem::temp_directory_path() / ("tarnwell-" + std::to_string(random()));
        while (!std::filesystem::create_directory(path_));
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }

    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const
    {
        const auto file = path_ / name;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        return file.string();
    }

private:
    std::filesystem::path path_;
};

inline tarnwell::WideString utf16(const std::string &utf8)
{
    const int n = tarnwell::multiByteToWide(tarnwell::CP_UTF8, utf8.c_str(), -1, nullptr, 0);
    tarnwell::WideString out(n, TW_TEXT('\0'));
    tarnwell::multiByteToWide(tarnwell::CP_UTF8, utf8.c_str(), -1, out.data(), n);
    out.resize(n - 1);
    return out;
}

inline std::string narrow(unsigned codePage, const tarnwell::WideString &text)
{
    const int n = tarnwell::wideToMultiByte(codePage, text.c_str(), -1, nullptr, 0);
    std::string out(n, '\0');
    tarnwell::wideToMultiByte(codePage, text.c_str(), -1, out.data(), n);
    out.resize(n - 1);
    return out;
}

inline std::string utf8(const tarnwell::WideString &text)
{
    return narrow(tarnwell::CP_UTF8, text);
}

// The GB18030 bytes of a UTF-8 text, as QQWry.dat and MyIP.dbf store texts.
inline std::string gb18030(const std::string &utf8Text)
{
    return narrow(tarnwell::CP_GB18030, utf16(utf8Text));
}

struct WideResult {
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t local[TARNWELL_TEXT_CAPACITY] = {};
    AddressRecordW record = {country, local};

    std::string countryText() const { return utf8(country); }
    std::string localText() const { return utf8(local); }
};

struct NarrowResult {
    char country[TARNWELL_TEXT_CAPACITY] = {};
    char local[TARNWELL_TEXT_CAPACITY] = {};
    AddressRecordA record = {country, local};
};

inline Ipv6Address ipv6(uint64_t high, uint64_t low = 0)
{
    return Ipv6Address{low, high};
}

inline uint32_t ipv4(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

}  // namespace testing_support
