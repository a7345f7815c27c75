#include "site_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace ostrel {

QString ReadSiteHost(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    const QString host = settings.value(QStringLiteral("Site/Host")).toString().trimmed();
    return host.isEmpty() ? DefaultSiteHost : host;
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
