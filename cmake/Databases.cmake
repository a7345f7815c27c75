# The databases an installed tree ships, made at build time into one staging
# folder, TARNWELL_DATABASE_STAGING, which is installed whole: the shipped
# QQWry.dat, qqwry.db converted from it by this build's dbconvert (which
# works in a folder of its own, as it leaves its text dump beside its output),
# and Sixlode.db built by the same dbconvert from the shipped IPv6 range lists.
# Another database joins the tree by one more output in that folder added to
# tarnwell_databases.
set(TARNWELL_DATABASE_STAGING ${PROJECT_BINARY_DIR}/databases)
set(conversion ${PROJECT_BINARY_DIR}/database-conversion)

add_custom_command(OUTPUT ${TARNWELL_DATABASE_STAGING}/qqwry.dat
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/qqwry.dat ${TARNWELL_DATABASE_STAGING}/qqwry.dat
  DEPENDS ${PROJECT_SOURCE_DIR}/data/qqwry.dat
  COMMENT "Staging qqwry.dat")
add_custom_command(OUTPUT ${TARNWELL_DATABASE_STAGING}/qqwry.db
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${conversion}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${conversion}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/qqwry.dat ${conversion}/qqwry.dat
  COMMAND ${CMAKE_COMMAND} -E chdir ${conversion} $<TARGET_FILE:dbconvert>
  COMMAND ${CMAKE_COMMAND} -E copy ${conversion}/qqwry.db ${TARNWELL_DATABASE_STAGING}/qqwry.db
  DEPENDS dbconvert ${PROJECT_SOURCE_DIR}/data/qqwry.dat
  COMMENT "Converting qqwry.dat into qqwry.db")
include(${CMAKE_CURRENT_LIST_DIR}/Sixlode.cmake)
tarnwell_add_sixlode(${TARNWELL_DATABASE_STAGING}/Sixlode.db $<TARGET_FILE:dbconvert> dbconvert)
add_custom_target(tarnwell_databases ALL
  DEPENDS ${TARNWELL_DATABASE_STAGING}/qqwry.dat ${TARNWELL_DATABASE_STAGING}/qqwry.db
    ${TARNWELL_DATABASE_STAGING}/Sixlode.db)
