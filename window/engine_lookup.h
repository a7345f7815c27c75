// The window's calls into the engine built into the program.
#pragma once

#include <QString>

namespace ostrel {

// The two location texts of `text`, joined by one blank. The engine answers in
// a shared static record, so the texts are copied out before anything else
// can look an address up.
QString GetIP(const QString &text);

// Reloads every database from the executable's directory and returns the
// text of the version report.
QString ReloadAndReport();

}  // namespace ostrel
