// The window speaks Chinese whatever the user's locale: Qt's own texts (the
// message boxes' buttons, the boxes' right-click menus) come from Qt's
// Chinese translations, which Debian's qt6-translations-l10n installs.
#pragma once

class QCoreApplication;

namespace ostrel {

// Installs Qt's Simplified Chinese translations into `app`; false when they
// are not installed, and the window then shows Qt's English texts.
bool InstallChineseTranslations(QCoreApplication &app);

}  // namespace ostrel
