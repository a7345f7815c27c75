# The installed tree of a system package: the engine reads its databases from
# the folder of the module that holds it (the library's for libTarnwell, the
# executable's for Quillet and Ostrel), following links to their target. So
# the library, those two programs and the databases share one folder of their
# own, TARNWELL_INSTALL_MODULEDIR, and the usual folders hold links into it.
# Empty (the default): the library and the programs go into the usual folders
# themselves and no database is installed.
set(TARNWELL_INSTALL_MODULEDIR "" CACHE STRING
  "Folder under the prefix for the library, the programs that read databases and the databases (e.g. lib/tarnwell); empty: none")
# The state folder the updater keeps its editions in (e.g. /var/lib/tarnwell,
# its default), with a module folder: the databases are then installed as an
# edition of their own, share/tarnwell/edition, and the module folder holds a
# link for each into STATEDIR/current, which the package's scripts point at
# that edition until an update points it at a newer one. So the files dpkg
# owns are the links and the fallback, and an upgrade reverts no update.
# Empty (the default): the databases lie in the module folder themselves.
set(TARNWELL_INSTALL_STATEDIR "" CACHE PATH
  "Absolute state folder whose edition `current` the module folder's databases link to; empty: none")
# Where the Python package `tarnwell` is installed (e.g. lib/python3/dist-packages
# for Debian's python3); empty: not installed.
set(TARNWELL_INSTALL_PYTHONDIR "" CACHE STRING
  "Folder under the prefix for the Python package tarnwell; empty: not installed")

# What Install.cmake installs where: programs that read databases, and the
# library with its development link.
set(tarnwell_reader_programs Quillet Ostrel tarnwell-site)
if(NOT TARNWELL_INSTALL_MODULEDIR)
  set(tarnwell_library_destination ${CMAKE_INSTALL_LIBDIR})
  set(tarnwell_library_namelink NAMELINK_COMPONENT Development)
  set(tarnwell_reader_destination ${CMAKE_INSTALL_BINDIR})
else()
  set(tarnwell_library_destination ${TARNWELL_INSTALL_MODULEDIR})
  # The development link belongs in the library folder, made below.
  set(tarnwell_library_namelink NAMELINK_SKIP)
  set(tarnwell_reader_destination ${TARNWELL_INSTALL_MODULEDIR})

  # Relative links, made here and installed as links, so the tree may be
  # unpacked under any root.
  set(links ${PROJECT_BINARY_DIR}/module-folder-links)
  file(REMOVE_RECURSE ${links})
  function(tarnwell_module_link folder name target component)
    if(IS_ABSOLUTE "${folder}")
      message(FATAL_ERROR "TARNWELL_INSTALL_MODULEDIR needs relative install folders, not ${folder}")
    endif()
    file(MAKE_DIRECTORY ${links}/${folder})
    file(CREATE_LINK ${target} ${links}/${folder}/${name} SYMBOLIC)
    install(FILES ${links}/${folder}/${name} DESTINATION ${folder} COMPONENT ${component})
  endfunction()
  file(RELATIVE_PATH to_module_from_lib "/${CMAKE_INSTALL_LIBDIR}" "/${TARNWELL_INSTALL_MODULEDIR}")
  file(RELATIVE_PATH to_module_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${TARNWELL_INSTALL_MODULEDIR}")

  set(soname ${CMAKE_SHARED_LIBRARY_PREFIX}Tarnwell${CMAKE_SHARED_LIBRARY_SUFFIX}.${PROJECT_VERSION_MAJOR})
  tarnwell_module_link(${CMAKE_INSTALL_LIBDIR} ${soname}
    ${to_module_from_lib}/${CMAKE_SHARED_LIBRARY_PREFIX}Tarnwell${CMAKE_SHARED_LIBRARY_SUFFIX}.${PROJECT_VERSION}
    Runtime)
  tarnwell_module_link(${CMAKE_INSTALL_LIBDIR} ${CMAKE_SHARED_LIBRARY_PREFIX}Tarnwell${CMAKE_SHARED_LIBRARY_SUFFIX}
    ${soname} Development)
  foreach(program IN LISTS tarnwell_reader_programs)
    if(TARGET ${program})
      tarnwell_module_link(${CMAKE_INSTALL_BINDIR} ${program} ${to_module_from_bin}/${program} Runtime)
    endif()
  endforeach()

  # The databases are made at build time into the staging folder, and
  # installed beside the engine or as the packaged edition.
  include(${CMAKE_CURRENT_LIST_DIR}/Databases.cmake)
  list(TRANSFORM TARNWELL_DATABASE_FILES PREPEND ${TARNWELL_DATABASE_STAGING}/ OUTPUT_VARIABLE staged)
  if(NOT TARNWELL_INSTALL_STATEDIR)
    install(FILES ${staged} DESTINATION ${TARNWELL_INSTALL_MODULEDIR} COMPONENT Runtime)
  else()
    if(NOT IS_ABSOLUTE "${TARNWELL_INSTALL_STATEDIR}")
      message(FATAL_ERROR "TARNWELL_INSTALL_STATEDIR must be an absolute folder, not ${TARNWELL_INSTALL_STATEDIR}")
    endif()
    set(TARNWELL_PACKAGED_EDITION ${CMAKE_INSTALL_DATADIR}/tarnwell/edition)
    install(FILES ${staged} DESTINATION ${TARNWELL_PACKAGED_EDITION} COMPONENT Runtime)
    # Absolute: they lead out of the prefix, to wherever `current` points.
    foreach(database IN LISTS TARNWELL_DATABASE_FILES)
      tarnwell_module_link(${TARNWELL_INSTALL_MODULEDIR} ${database}
        ${TARNWELL_INSTALL_STATEDIR}/current/${database} Runtime)
    endforeach()
  endif()
endif()

if(TARNWELL_INSTALL_PYTHONDIR)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/tarnwell
    DESTINATION ${TARNWELL_INSTALL_PYTHONDIR}
    COMPONENT Python
    PATTERN __pycache__ EXCLUDE
    # A module compiled in place by hand; the build's own is installed from
    # python/CMakeLists.txt.
    PATTERN "*.so" EXCLUDE)
endif()
