// The site host setting, read with Qt.
#pragma once

#include <QString>

namespace ostrel {

// Key Host of section [Site] in the settings file `iniPath`; an absent file
// or key, or a value that is no host, gives the default host.
QString ReadSiteHost(const QString &iniPath);

// Ostrel.ini in the directory of the running executable.
QString SettingsFilePath();

}  // namespace ostrel
