// Where the maker's lookup site lives. The host is a setting (key Host of
// section [Site] in Ostrel.ini beside the executable) so that the program can
// follow the site when it moves without a new build. Each window reads the
// file's bytes; the reading of the file and the rules for the value are these.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// Host used when the settings file names none.
inline constexpr const char16_t *DefaultSiteHost = u"ip.vellamo.example";

inline constexpr const char16_t *SettingsFileName = u"Ostrel.ini";

// The host the window uses, and the value of the setting when it was refused.
struct SiteHost {
    std::u16string host;
    // Empty when the setting named a host or named none.
    std::u16string refused;
    // The setting named none (as the archive ships it): the public-address
    // query asks for one rather than trying DefaultSiteHost, a reserved name
    // that answers no one.
    bool unset = false;
};

// A host name, an IPv4 address or a bracketed IPv6 address, with an optional
// port from 1 to 65535, and nothing else: the value is pasted into the site's
// addresses, where a '/', '?', '@' or '#' would send the requests somewhere
// else. The host comes without its brackets; port 0 stands for none.
struct HostAndPort {
    std::u16string host;
    std::uint16_t port;
};
std::optional<HostAndPort> SplitHostAndPort(std::u16string_view value);

// The host a setting `value` names: trimmed, it must be a host name or
// address with an optional port from 1 to 65535. An empty value gives
// DefaultSiteHost, marked unset; so does any other value, which is kept as
// refused.
SiteHost SiteHostFromSetting(std::u16string_view value);

// txOut after 本机外网IP while no site is set: where to set one.
std::u16string SiteNotSetText();

// The value of key Host in section [Site] of an Ostrel.ini whose bytes are
// `file`, as an editor saves it: section and key names without regard to
// case; UTF-16 with a byte-order mark (Notepad's "Unicode"), UTF-8 with or
// without one, or else GB18030 (Notepad's "ANSI" on a Chinese system). Lines
// beginning with ';' or '#' are comments; one pair of quotes around the value
// is dropped. Empty when no such key is there.
std::u16string SiteSettingInFile(std::string_view file);

// `text` followed, on a line of its own, by what was wrong with the setting
// and which host is used instead; `text` alone when nothing was.
std::u16string WithSettingNote(std::u16string_view text, const SiteHost &site);

// The link line's text in `room`, as `width` measures texts: the fixed text
// `lead`, a blank and `host`. The host is shown whole when it can be: the
// lead gives way first, cut at its end with "…"; only a host wider than the
// whole line is shortened, in its middle.
std::u16string LinkLineText(std::u16string_view lead, std::u16string_view host, int room,
                            const std::function<int(std::u16string_view)> &width);

// The answer of GET http://host/getip is the caller's public address.
std::u16string PublicAddressUrl(std::u16string_view host);

// The site's page about the service, opened from the link line.
std::u16string SitePageUrl(std::u16string_view host);

// The fixed prefix, the title, "/" and the version number.
std::u16string UserAgentText();

}  // namespace ostrel
