# Databases built from the range lists and the QQWry.dat shipped in data/ by a
# script of scripts/ with the dbconvert given (a path or a generator
# expression) into `output`. Further arguments are further dependencies, such
# as the dbconvert target. For the tests and the staging folders of the packages.
function(tarnwell_add_from_range_lists output script comment dbconvert)
  file(STRINGS ${PROJECT_SOURCE_DIR}/data/range-lists.txt lines REGEX "^[^#]")
  set(inputs ${PROJECT_SOURCE_DIR}/data/range-lists.txt ${PROJECT_SOURCE_DIR}/scripts/${script}
    ${PROJECT_SOURCE_DIR}/scripts/range-lists.sh ${PROJECT_SOURCE_DIR}/data/qqwry.dat)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.*[ \t]([^ \t]+)$" "\\1" list_file "${line}")
    list(APPEND inputs ${PROJECT_SOURCE_DIR}/data/${list_file}.xz)
  endforeach()
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/${script} ${dbconvert} ${output}
    DEPENDS ${inputs} ${ARGN}
    COMMENT "${comment}")
endfunction()

# Sixlode.db, the IPv6 database (scripts/build-sixlode.sh).
function(tarnwell_add_sixlode output dbconvert)
  tarnwell_add_from_range_lists(${output} build-sixlode.sh "Building Sixlode.db from the IPv6 range lists"
    ${dbconvert} ${ARGN})
endfunction()

# The refreshed QQWry.db (scripts/build-refreshed-qqwry.sh).
function(tarnwell_add_refreshed_qqwry output dbconvert)
  tarnwell_add_from_range_lists(${output} build-refreshed-qqwry.sh
    "Building the refreshed QQWry.db from QQWry.dat and the IPv4 country list" ${dbconvert} ${ARGN})
endfunction()
