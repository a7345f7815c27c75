// The site host setting, read with Qt.
#pragma once

#include "site_settings.h"

#include <QString>

namespace ostrel {

// Key Host of section [Site] in the settings file `iniPath`, as
// SiteSettingInFile reads it; an absent file or key gives the default host,
// and so does a value that is no host, which is kept as refused.
SiteHost ReadSiteHost(const QString &iniPath);

// Ostrel.ini in the directory of the running executable.
QString SettingsFilePath();

}  // namespace ostrel
