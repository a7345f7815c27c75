// Names the program presents to the user and to the lookup site.
#pragma once

namespace ostrel {

// Caption of the program's message boxes and part of the User-Agent text: the
// title of the application the window was designed for, not the program's
// own name (Ostrel), and kept so that sites that read the User-Agent see the
// text they always saw.
inline constexpr const char16_t *ApplicationTitle = u"Vellamo";

// The program's version as the User-Agent carries it; no release has set it yet.
inline constexpr int VersionNumber = 0;

}  // namespace ostrel
