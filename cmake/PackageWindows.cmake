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

# Sixlode.db, the IPv6 database, needs a dbconvert that runs at build time
# (dbconvert.exe writes the same file byte for byte, but only under Wine):
# that of a Linux build of this tree when one is named, else one built here
# for the build machine, with its own compiler, on its own.
set(TARNWELL_LINUX_BUILD "" CACHE PATH
  "A Linux build of this tree, to compare the Windows programs with and to build the archive's Sixlode.db")
include(${CMAKE_CURRENT_LIST_DIR}/Sixlode.cmake)
set(windows_sixlode ${PROJECT_BINARY_DIR}/windows-databases/Sixlode.db)
if(TARNWELL_LINUX_BUILD)
  set(host_dbconvert ${TARNWELL_LINUX_BUILD}/converter/dbconvert)
  set(host_dbconvert_target)
else()
  include(ExternalProject)
  set(host_build ${PROJECT_BINARY_DIR}/host-dbconvert)
  set(host_dbconvert ${host_build}/converter/dbconvert)
  ExternalProject_Add(tarnwell_host_dbconvert
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_build}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DTARNWELL_BUILD_TESTS=OFF -DTARNWELL_BUILD_WINDOW=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target dbconvert
    # Every build asks it, so that a changed converter is built again.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${host_dbconvert})
  set(host_dbconvert_target tarnwell_host_dbconvert)
endif()
tarnwell_add_sixlode(${windows_sixlode} ${host_dbconvert} ${host_dbconvert} ${host_dbconvert_target})
add_custom_target(tarnwell_windows_databases ALL DEPENDS ${windows_sixlode})
install(FILES ${windows_sixlode} DESTINATION . COMPONENT Runtime)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tarnwell)
set(CPACK_PACKAGE_VENDOR Tarnwell)
set(CPACK_PACKAGE_FILE_NAME Tarnwell-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# One archive with everything, not one per component.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
