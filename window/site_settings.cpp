#include "site_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>

namespace ostrel {
namespace {

// A host name, an IPv4 address or a bracketed IPv6 address, with an optional
// port, and nothing else: the value is pasted into the site's addresses, where
// a '/', '?', '@' or '#' would send the requests somewhere else.
bool isHostAndPort(const QString &value)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)"));
    return pattern.match(value).hasMatch();
}

}  // namespace

QString ReadSiteHost(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    const QString host = settings.value(QStringLiteral("Site/Host")).toString().trimmed();
    return isHostAndPort(host) ? host : DefaultSiteHost;
}

QString SettingsFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Ostrel.ini"));
}

QUrl PublicAddressUrl(const QString &host)
{
    return QUrl(QStringLiteral("http://") + host + QStringLiteral("/getip"));
}

QUrl SitePageUrl(const QString &host)
{
    return QUrl(QStringLiteral("http://") + host + QStringLiteral("/ip/"));
}

}  // namespace ostrel
