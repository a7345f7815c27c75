#include "site_settings_qt.h"

#include "qt_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace ostrel {

SiteHost ReadSiteHost(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    return SiteHostFromSetting(toU16(settings.value(QStringLiteral("Site/Host")).toString()));
}

QString SettingsFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(toQString(SettingsFileName));
}

}  // namespace ostrel
