# The databases an installed tree ships, made at build time into one staging
# folder, TARNWELL_DATABASE_STAGING, which is installed whole: the shipped
# QQWry.dat, QQWry.db converted from it by this build's dbconvert (which
# works in a folder of its own, as it leaves its text dump beside its output),
# Sixlode.db built by the same dbconvert from the shipped IPv6 range lists,
# and Tarnwell.mmdb, the two exported as a MaxMind DB file.
# Another database joins the tree by one more output in that folder added to
# TARNWELL_DATABASE_FILES. The names are those of an edition the updater
# builds (qqwry.dat beside what build-databases.sh writes), so that links to
# either kind of edition find their files.
set(TARNWELL_DATABASE_STAGING ${PROJECT_BINARY_DIR}/databases)
set(TARNWELL_DATABASE_FILES qqwry.dat QQWry.db Sixlode.db Tarnwell.mmdb)
set(conversion ${PROJECT_BINARY_DIR}/database-conversion)

add_custom_command(OUTPUT ${TARNWELL_DATABASE_STAGING}/qqwry.dat
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/qqwry.dat ${TARNWELL_DATABASE_STAGING}/qqwry.dat
  DEPENDS ${PROJECT_SOURCE_DIR}/data/qqwry.dat
  COMMENT "Staging qqwry.dat")
add_custom_command(OUTPUT ${TARNWELL_DATABASE_STAGING}/QQWry.db
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${conversion}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${conversion}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/qqwry.dat ${conversion}/qqwry.dat
  COMMAND ${CMAKE_COMMAND} -E chdir ${conversion} $<TARGET_FILE:dbconvert>
  COMMAND ${CMAKE_COMMAND} -E copy ${conversion}/qqwry.db ${TARNWELL_DATABASE_STAGING}/QQWry.db
  DEPENDS dbconvert ${PROJECT_SOURCE_DIR}/data/qqwry.dat
  COMMENT "Converting qqwry.dat into qqwry.db")
include(${CMAKE_CURRENT_LIST_DIR}/Sixlode.cmake)
tarnwell_add_sixlode(${TARNWELL_DATABASE_STAGING}/Sixlode.db $<TARGET_FILE:dbconvert> dbconvert)
# Tarnwell.mmdb: the answers of QQWry.db and Sixlode.db as one MaxMind DB
# file, for the programs that read that format, exported by the same
# dbconvert in a folder of its own that holds copies of the two.
set(export ${PROJECT_BINARY_DIR}/database-export)
add_custom_command(OUTPUT ${TARNWELL_DATABASE_STAGING}/Tarnwell.mmdb
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${export}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${export}
  COMMAND ${CMAKE_COMMAND} -E copy ${TARNWELL_DATABASE_STAGING}/QQWry.db ${TARNWELL_DATABASE_STAGING}/Sixlode.db
    ${export}/
  COMMAND ${CMAKE_COMMAND} -E chdir ${export} $<TARGET_FILE:dbconvert> --mmdb
  COMMAND ${CMAKE_COMMAND} -E copy ${export}/Tarnwell.mmdb ${TARNWELL_DATABASE_STAGING}/Tarnwell.mmdb
  DEPENDS dbconvert ${TARNWELL_DATABASE_STAGING}/QQWry.db ${TARNWELL_DATABASE_STAGING}/Sixlode.db
  COMMENT "Exporting QQWry.db and Sixlode.db as Tarnwell.mmdb")
list(TRANSFORM TARNWELL_DATABASE_FILES PREPEND ${TARNWELL_DATABASE_STAGING}/ OUTPUT_VARIABLE staged)
add_custom_target(tarnwell_databases ALL DEPENDS ${staged})
