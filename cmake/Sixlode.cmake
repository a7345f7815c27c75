# Sixlode.db, the IPv6 database, from the range lists and the QQWry.dat shipped
# in data/, made by scripts/build-sixlode.sh with the dbconvert given (a path
# or a generator expression) into `output`. Further arguments are further dependencies, such
# as the dbconvert target. For the staging folders of the packages.
function(tarnwell_add_sixlode output dbconvert)
  file(STRINGS ${PROJECT_SOURCE_DIR}/data/range-lists.txt lines REGEX "^[^#]")
  set(inputs ${PROJECT_SOURCE_DIR}/data/range-lists.txt ${PROJECT_SOURCE_DIR}/scripts/build-sixlode.sh
    ${PROJECT_SOURCE_DIR}/data/qqwry.dat)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.*[ \t]([^ \t]+)$" "\\1" list_file "${line}")
    list(APPEND inputs ${PROJECT_SOURCE_DIR}/data/${list_file}.xz)
  endforeach()
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-sixlode.sh ${dbconvert} ${output}
    DEPENDS ${inputs} ${ARGN}
    COMMENT "Building Sixlode.db from the IPv6 range lists")
endfunction()
