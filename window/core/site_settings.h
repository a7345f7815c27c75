// Where the maker's lookup site lives. The host is a setting (key Host of
// section [Site] in Ostrel.ini beside the executable) so that the program can
// follow the site when it moves without a new build. Each window reads the
// file its own way; the rules for the value are these.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Host used when the settings file names none.
inline constexpr const char16_t *DefaultSiteHost = u"ip.vellamo.example";

inline constexpr const char16_t *SettingsFileName = u"Ostrel.ini";

// The host a setting `value` names: trimmed, it must be a host name or
// address with an optional port; an empty value or one that is not a host
// gives DefaultSiteHost.
std::u16string SiteHostFromSetting(std::u16string_view value);

// The answer of GET http://host/getip is the caller's public address.
std::u16string PublicAddressUrl(std::u16string_view host);

// The site's page about the service, opened from the link line.
std::u16string SitePageUrl(std::u16string_view host);

// The fixed prefix, the title, "/" and the version number.
std::u16string UserAgentText();

}  // namespace ostrel
