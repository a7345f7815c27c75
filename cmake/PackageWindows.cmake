# The Windows archive: `cpack -G ZIP` in a cross build gives one folder with
# the programs and Tarnwell.dll at its top, beside the databases they read,
# with the header and the import library for programs that use the library,
# a sample Ostrel.ini, a short read-me, the licence and the data's notice. Included before Install.cmake, so
# that its programs land at the top of the folder, where Windows users look
# for them and where the engine looks for the database.
set(CMAKE_INSTALL_BINDIR .)

install(FILES ${PROJECT_SOURCE_DIR}/data/qqwry.dat DESTINATION . RENAME QQWry.dat COMPONENT Runtime)
install(FILES
    ${PROJECT_SOURCE_DIR}/packaging/windows/Ostrel.ini
    ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
    ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/NOTICE
  DESTINATION .
  COMPONENT Runtime)

# Sixlode.db, the IPv6 database, needs a dbconvert that runs at build time:
# that of a Linux build of this tree, when one is named (dbconvert.exe writes
# the same file byte for byte, but only under Wine).
set(TARNWELL_LINUX_BUILD "" CACHE PATH
  "A Linux build of this tree, to compare the Windows programs with and to build the archive's Sixlode.db")
if(TARNWELL_LINUX_BUILD)
  include(${CMAKE_CURRENT_LIST_DIR}/Sixlode.cmake)
  set(windows_sixlode ${PROJECT_BINARY_DIR}/windows-databases/Sixlode.db)
  tarnwell_add_sixlode(${windows_sixlode} ${TARNWELL_LINUX_BUILD}/converter/dbconvert
    ${TARNWELL_LINUX_BUILD}/converter/dbconvert)
  add_custom_target(tarnwell_windows_databases ALL DEPENDS ${windows_sixlode})
  install(FILES ${windows_sixlode} DESTINATION . COMPONENT Runtime)
else()
  message(STATUS "The Windows archive holds no Sixlode.db: -DTARNWELL_LINUX_BUILD=<a Linux build> builds it")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tarnwell)
set(CPACK_PACKAGE_VENDOR Tarnwell)
set(CPACK_PACKAGE_FILE_NAME Tarnwell-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# One archive with everything, not one per component.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
