#include "site_settings.h"

#include "app_identity.h"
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

bool isHexOrColonOrDot(char16_t c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.';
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
        if (close == std::u16string_view::npos || close == 1)
            return false;
        for (char16_t c : value.substr(1, close - 1))
            if (!isHexOrColonOrDot(c))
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
    if (port.size() > 5)
        return false;
    for (char16_t c : port)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

}  // namespace

std::u16string SiteHostFromSetting(std::u16string_view value)
{
    const std::u16string_view host = Trimmed(value);
    return isHostAndPort(host) ? std::u16string(host) : std::u16string(DefaultSiteHost);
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
