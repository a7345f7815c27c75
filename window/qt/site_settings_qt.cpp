#include "site_settings_qt.h"

#include "qt_text.h"
#include "site_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace ostrel {

QString ReadSiteHost(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    return toQString(SiteHostFromSetting(toU16(settings.value(QStringLiteral("Site/Host")).toString())));
}

QString SettingsFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(toQString(SettingsFileName));
}

}  // namespace ostrel
