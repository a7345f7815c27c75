#include "site_settings.h"

#include "app_identity.h"
#include "fixed_texts.h"
#include "literal_address.h"
#include "query_text.h"
#include "text_util.h"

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

// A host name, an IPv4 address or a bracketed IPv6 address, with an optional
// port, and nothing else: the value is pasted into the site's addresses, where
// a '/', '?', '@' or '#' would send the requests somewhere else.
bool isHostAndPort(std::u16string_view value)
{
    std::u16string_view host = value;
    std::u16string_view port;
    if (!value.empty() && value.front() == u'[') {
        const std::size_t close = value.find(u']');
        if (close == std::u16string_view::npos)
            return false;
        const std::u16string_view inside = value.substr(1, close - 1);
        if (inside.find(u':') == std::u16string_view::npos || !IsLiteralAddress(inside))
            return false;
        host = {};
        const std::u16string_view rest = value.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != u':')
                return false;
            port = rest.substr(1);
            if (port.empty())
                return false;
        }
    } else {
        const std::size_t colon = value.find(u':');
        if (colon != std::u16string_view::npos) {
            host = value.substr(0, colon);
            port = value.substr(colon + 1);
            if (port.empty())
                return false;
        }
        if (host.empty() || host.front() == u'.' || host.front() == u'-' || host.back() == u'.' || host.back() == u'-')
            return false;
        for (char16_t c : host)
            if (!isHostCharacter(c))
                return false;
    }
    if (port.empty())
        return true;
    if (port.size() > 5)
        return false;
    std::uint32_t number = 0;
    for (char16_t c : port) {
        if (!isAsciiDigit(c))
            return false;
        number = number * 10 + (c - u'0');
    }
    return number >= 1 && number <= 65535;
}

// The refused value as the window can show it: control characters (a stray
// byte of another encoding may read as one) made visible, the length bounded.
std::u16string shownValue(std::u16string_view value)
{
    std::u16string shown;
    for (char16_t c : value)
        shown += (c < 0x20 || (c >= 0x7F && c < 0xA0)) ? u'\uFFFD' : c;
    return Shortened(shown);
}

}  // namespace

SiteHost SiteHostFromSetting(std::u16string_view value)
{
    const std::u16string_view host = Trimmed(value);
    if (host.empty())
        return {DefaultSiteHost, {}, true};
    if (!isHostAndPort(host))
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
