# The Windows archive: `cpack -G ZIP` in a cross build gives one folder with
# the programs and Tarnwell.dll at its top, beside the database they read,
# with the header and the import library for programs that use the library,
# a sample Ostrel.ini and a short read-me. Included before Install.cmake, so
# that its programs land at the top of the folder, where Windows users look
# for them and where the engine looks for the database.
set(CMAKE_INSTALL_BINDIR .)

install(FILES ${PROJECT_SOURCE_DIR}/data/qqwry.dat DESTINATION . RENAME QQWry.dat COMPONENT Runtime)
install(FILES
    ${PROJECT_SOURCE_DIR}/packaging/windows/Ostrel.ini
    ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  DESTINATION .
  COMPONENT Runtime)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tarnwell)
set(CPACK_PACKAGE_VENDOR Tarnwell)
set(CPACK_PACKAGE_FILE_NAME Tarnwell-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# One archive with everything, not one per component.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
