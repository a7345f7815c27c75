# The updater, tarnwell-update: its Python sources in share/tarnwell/update
# with a link in the programs' folder, the build scripts it rebuilds with (the
# main job's own), the shipped lists as the first edition to compare with, and
# a systemd service with a daily timer, not enabled.
set(tarnwell_share ${CMAKE_INSTALL_DATADIR}/tarnwell)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/update/tarnwell-update
  DESTINATION ${tarnwell_share}/update
  COMPONENT Runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/update/tarnwell_update
  DESTINATION ${tarnwell_share}/update
  COMPONENT Runtime
  PATTERN __pycache__ EXCLUDE)
install(PROGRAMS
    ${PROJECT_SOURCE_DIR}/scripts/build-databases.sh
    ${PROJECT_SOURCE_DIR}/scripts/build-refreshed-qqwry.sh
    ${PROJECT_SOURCE_DIR}/scripts/build-sixlode.sh
  DESTINATION ${tarnwell_share}/scripts
  COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/scripts/range-lists.sh
  DESTINATION ${tarnwell_share}/scripts
  COMPONENT Runtime)

file(STRINGS ${PROJECT_SOURCE_DIR}/data/range-lists.txt update_lines REGEX "^[^#]")
set(update_lists ${PROJECT_SOURCE_DIR}/data/range-lists.txt ${PROJECT_SOURCE_DIR}/data/qqwry.dat)
foreach(line IN LISTS update_lines)
  string(REGEX REPLACE "^.*[ \t]([^ \t]+)$" "\\1" list_file "${line}")
  list(APPEND update_lists ${PROJECT_SOURCE_DIR}/data/${list_file}.xz)
endforeach()
list(REMOVE_DUPLICATES update_lists)
install(FILES ${update_lists}
  DESTINATION ${tarnwell_share}/data
  COMPONENT Runtime)

# The packaged edition (ModuleFolder.cmake) is laid out as the updater lays
# out its own: the lists it was built from as inputs/, and its record, so
# that an update compares with it and `status` names it.
if(TARNWELL_PACKAGED_EDITION)
  set(edition_parts ${PROJECT_BINARY_DIR}/packaged-edition)
  file(MAKE_DIRECTORY ${edition_parts})
  file(CREATE_LINK ../data ${edition_parts}/inputs SYMBOLIC)
  set(edition_lists "")
  foreach(line IN LISTS update_lines)
    string(REGEX REPLACE "^([^ \t]+)[ \t]+([^ \t]+).*$" "\\1 \\2" package_version "${line}")
    list(APPEND edition_lists "${package_version}")
  endforeach()
  list(REMOVE_DUPLICATES edition_lists)
  list(SORT edition_lists)
  list(JOIN edition_lists ", " edition_lists)
  file(WRITE ${edition_parts}/edition.json
    "{\"name\": \"packaged\", \"lists\": \"${edition_lists}\", \"qqwry\": \"packaged\"}\n")
  install(FILES ${edition_parts}/inputs ${edition_parts}/edition.json
    DESTINATION ${TARNWELL_PACKAGED_EDITION}
    COMPONENT Runtime)
endif()

file(RELATIVE_PATH to_share_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${tarnwell_share}")
set(update_link ${PROJECT_BINARY_DIR}/updater-link/tarnwell-update)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/updater-link)
file(CREATE_LINK ${to_share_from_bin}/update/tarnwell-update ${update_link} SYMBOLIC)
install(FILES ${update_link}
  DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT Runtime)

foreach(unit tarnwell-update.service tarnwell-update.timer)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${unit}.in ${PROJECT_BINARY_DIR}/${unit} @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${unit}
    DESTINATION lib/systemd/system
    COMPONENT Runtime)
endforeach()
