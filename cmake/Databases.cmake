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
file(STRINGS ${PROJECT_SOURCE_DIR}/data/range-lists.txt range_list_lines REGEX "^[^#]")
set(range_lists ${PROJECT_SOURCE_DIR}/data/range-lists.txt)
foreach(line IN LISTS range_list_lines)
  string(REGEX REPLACE "^.*[ \t]([^ \t]+)$" "\\1" list_file "${line}")
  list(APPEND range_lists ${PROJECT_SOURCE_DIR}/data/${list_file}.xz)
endforeach()
add_custom_command(OUTPUT ${TARNWELL_DATABASE_STAGING}/Sixlode.db
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-sixlode.sh $<TARGET_FILE:dbconvert>
    ${TARNWELL_DATABASE_STAGING}/Sixlode.db
  DEPENDS dbconvert ${PROJECT_SOURCE_DIR}/scripts/build-sixlode.sh ${range_lists}
  COMMENT "Building Sixlode.db from the IPv6 range lists")
add_custom_target(tarnwell_databases ALL
  DEPENDS ${TARNWELL_DATABASE_STAGING}/qqwry.dat ${TARNWELL_DATABASE_STAGING}/qqwry.db
    ${TARNWELL_DATABASE_STAGING}/Sixlode.db)
