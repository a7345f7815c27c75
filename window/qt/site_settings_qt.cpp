#include "site_settings_qt.h"

#include "qt_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <string_view>

namespace ostrel {

SiteHost ReadSiteHost(const QString &iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return SiteHostFromSetting(u"");
    // A settings file is a few lines; more than this is no settings file.
    const QByteArray bytes = file.read(1 << 20);
    return SiteHostFromSetting(SiteSettingInFile(std::string_view(bytes.constData(), bytes.size())));
}

QString SettingsFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(toQString(SettingsFileName));
}

}  // namespace ostrel
