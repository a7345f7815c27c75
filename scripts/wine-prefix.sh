# Sourced by the scripts that run Windows programs under Wine: makes a Wine
# prefix of their own in the scratch folder named, set up for programs on a
# virtual display, and removes the folder with it when the script ends.
# Exports WINEDEBUG and WINEPREFIX; sets the EXIT trap.
# Usage: . scripts/wine-prefix.sh SCRATCH-FOLDER
export WINEDEBUG=-all WINEPREFIX=$1/wine-prefix
wine_scratch=$1
trap 'wineserver -k 2>/dev/null || true; rm -rf "$wine_scratch"' EXIT
# An English locale gives Wine the ANSI code page 1252 that the code-page
# test is written for.
LC_ALL=C.UTF-8 wineboot --init > /dev/null 2>&1 || true
# Windows left unmanaged: with no window manager on the virtual display, Wine
# would otherwise wait two seconds for each window it takes down.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f > /dev/null 2>&1
# Wine's desktop started above has no display; the next program starts one that has.
wineserver -k 2>/dev/null || true
