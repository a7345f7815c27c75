#include "site_settings.h"

#include "address_reader.h"
#include "app_identity.h"
#include "fixed_texts.h"
#include "query_text.h"
#include "text_conversion.h"
#include "text_util.h"

#include <algorithm>

namespace ostrel {
namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHostCharacter(char16_t c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' || c == u'-';
}

}  // namespace

std::optional<HostAndPort> SplitHostAndPort(std::u16string_view value)
{
    std::u16string_view host = value;
    std::u16string_view port;
    if (!value.empty() && value.front() == u'[') {
        const std::size_t close = value.find(u']');
        if (close == std::u16string_view::npos)
            return std::nullopt;
        host = value.substr(1, close - 1);
        if (host.find(u':') == std::u16string_view::npos || !tarnwell::ReadAddress(host))
            return std::nullopt;
        const std::u16string_view rest = value.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != u':')
                return std::nullopt;
            port = rest.substr(1);
            if (port.empty())
                return std::nullopt;
        }
    } else {
        const std::size_t colon = value.find(u':');
        if (colon != std::u16string_view::npos) {
            host = value.substr(0, colon);
            port = value.substr(colon + 1);
            if (port.empty())
                return std::nullopt;
        }
        if (host.empty() || host.front() == u'.' || host.front() == u'-' || host.back() == u'.' || host.back() == u'-')
            return std::nullopt;
        for (char16_t c : host)
            if (!isHostCharacter(c))
                return std::nullopt;
    }
    if (port.empty())
        return HostAndPort{std::u16string(host), 0};
    if (port.size() > 5)
        return std::nullopt;
    std::uint32_t number = 0;
    for (char16_t c : port) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        number = number * 10 + (c - u'0');
    }
    if (number < 1 || number > 65535)
        return std::nullopt;
    return HostAndPort{std::u16string(host), static_cast<std::uint16_t>(number)};
}

namespace {

// The refused value as the window can show it: control characters (a stray
// byte of another encoding may read as one) made visible, the length bounded.
std::u16string shownValue(std::u16string_view value)
{
    std::u16string shown;
    for (char16_t c : value)
        shown += (c < 0x20 || (c >= 0x7F && c < 0xA0)) ? u'\uFFFD' : c;
    return Shortened(shown);
}

// The file's text: UTF-16 by its byte-order mark, UTF-8 when it is valid
// UTF-8, GB18030 otherwise.
std::u16string fileText(std::string_view file)
{
    const auto decoded = [](unsigned codePage, std::string_view bytes) {
        const tarnwell::WideString wide = tarnwell::NarrowToWide(codePage, bytes);
        return std::u16string(wide.begin(), wide.end());
    };
    if (file.size() >= 2 && (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF"))) {
        const bool little = file[0] == '\xFF';
        std::u16string text;
        for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
            const auto low = static_cast<unsigned char>(file[i + (little ? 0 : 1)]);
            const auto high = static_cast<unsigned char>(file[i + (little ? 1 : 0)]);
            text.push_back(static_cast<char16_t>(high << 8 | low));
        }
        return text;
    }
    if (file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    std::u16string text = decoded(tarnwell::CP_UTF8, file);
    if (text.find(u'\uFFFD') != std::u16string::npos)
        text = decoded(tarnwell::CP_GB18030, file);
    return text;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

}  // namespace

std::u16string SiteSettingInFile(std::string_view file)
{
    const std::u16string text = fileText(file);
    std::u16string_view rest = text;
    bool inSite = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of(u"\r\n");
        const std::u16string_view line = Trimmed(rest.substr(0, end));
        rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
        if (line.empty() || line.front() == u';' || line.front() == u'#')
            continue;
        if (line.front() == u'[') {
            const std::size_t close = line.find(u']');
            inSite =
                close != std::u16string_view::npos && sameIgnoringCase(Trimmed(line.substr(1, close - 1)), u"Site");
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (!inSite || equals == std::u16string_view::npos ||
            !sameIgnoringCase(Trimmed(line.substr(0, equals)), u"Host"))
            continue;
        std::u16string_view value = Trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
            value = value.substr(1, value.size() - 2);
        return std::u16string(value);
    }
    return {};
}

SiteHost SiteHostFromSetting(std::u16string_view value)
{
    const std::u16string_view host = Trimmed(value);
    if (host.empty())
        return {DefaultSiteHost, {}, true};
    if (!SplitHostAndPort(host))
        return {DefaultSiteHost, std::u16string(host)};
    return {std::u16string(host), {}};
}

std::u16string WithSettingNote(std::u16string_view text, const SiteHost &site)
{
    std::u16string noted(text);
    if (site.refused.empty())
        return noted;
    if (!noted.empty() && !noted.ends_with(u"\r\n"))
        noted += u"\r\n";
    return noted + text::RefusedHost + shownValue(site.refused) + text::UsingHost + site.host;
}

std::u16string SiteNotSetText()
{
    return PublicAddressFailureText(text::SiteNotSet);
}

std::u16string LinkLineText(std::u16string_view lead, std::u16string_view host, int room,
                            const std::function<int(std::u16string_view)> &width)
{
    const std::u16string whole = std::u16string(lead) + u" " + std::u16string(host);
    if (width(whole) <= room)
        return whole;
    // The longest start of the lead that fits beside the whole host.
    for (std::size_t kept = lead.size(); kept-- > 0;) {
        const std::u16string shown = std::u16string(lead.substr(0, kept)) + u"\u2026 " + std::u16string(host);
        if (width(shown) <= room)
            return shown;
    }
    // No room even for "… " beside it: the host alone, shortened in its middle.
    for (std::size_t kept = host.size(); kept-- > 0;) {
        const std::u16string shown = std::u16string(host.substr(0, kept / 2)) + u"\u2026" +
                                     std::u16string(host.substr(host.size() - (kept - kept / 2)));
        if (width(shown) <= room)
            return shown;
    }
    return u"\u2026";
}

std::u16string PublicAddressUrl(std::u16string_view host)
{
    return u"http://" + std::u16string(host) + u"/getip";
}

std::u16string SitePageUrl(std::u16string_view host)
{
    return u"http://" + std::u16string(host) + u"/ip/";
}

std::u16string UserAgentText()
{
    return u"ZE/1.11 (WinHttp 5.1; Windows; zh-CN) " + std::u16string(ApplicationTitle) + u"/" + Decimal(VersionNumber);
}

}  // namespace ostrel
