// Where the maker's lookup site lives. The host is a setting so that the
// program can follow the site when it moves without a new build.
#pragma once

#include <QString>
#include <QUrl>

namespace ostrel {

// Host used when the settings file names none.
inline const QString DefaultSiteHost = QStringLiteral("ip.vellamo.example");

// Reads key `Site/Host` of `iniPath`: a host name or address with an optional
// port. An absent file or key, an empty value or one that is not a host gives
// DefaultSiteHost.
QString ReadSiteHost(const QString &iniPath);

// Ostrel.ini in the directory of the running executable.
QString SettingsFilePath();

// The answer of GET http://host/getip is the caller's public address.
QUrl PublicAddressUrl(const QString &host);

// The site's page about the service, opened from the link line.
QUrl SitePageUrl(const QString &host);

}  // namespace ostrel
