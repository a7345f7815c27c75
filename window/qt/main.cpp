/*
 * Starts Qt, then builds and shows the window.
 */
#include "chinese_translations.h"
#include "fm_ip.h"
#include "site_settings_qt.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ostrel::InstallChineseTranslations(app);
    // Needs app to exist: the settings path comes from it.
    ostrel::fmIP window(ostrel::ReadSiteHost(ostrel::SettingsFilePath()));
    window.show();
    app.exec();
    return 0;
}
