#include "site_settings_qt.h"

#include "qt_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace ostrel {

SiteHost ReadSiteHost(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("Site/Host"));
    // Qt reads a value with a comma as a list; it is refused as written, not
    // taken for no value.
    const QString text =
        value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
    return SiteHostFromSetting(toU16(text));
}

QString SettingsFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(toQString(SettingsFileName));
}

}  // namespace ostrel
