# What `cmake --install` puts in place: the four deliverables, the public
# header, and the two ways another project finds the library, pkg-config and
# a CMake package. Runtime holds what running needs; Development adds what
# building against the library needs.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/ModuleFolder.cmake)

# The installed package's name for the library, also for projects that build
# Tarnwell as a subproject.
add_library(Tarnwell::Tarnwell ALIAS Tarnwell)

# The soname carries the major version: the 26 exports and their structures
# are the binary interface, so only a change to them bumps it.
set_target_properties(Tarnwell PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})

# The engine is linked into the library whole and privately, so the export
# set carries the library alone: consumers never see tarnwell_engine.
install(TARGETS Tarnwell EXPORT TarnwellTargets
  LIBRARY DESTINATION ${tarnwell_library_destination}
    COMPONENT Runtime
    ${tarnwell_library_namelink})
install(FILES ${PROJECT_SOURCE_DIR}/engine/include/tarnwell.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Development)

# Each program can be left out of a build (Ostrel with TARNWELL_BUILD_WINDOW);
# install whichever this build has.
foreach(program Quillet dbconvert Ostrel tarnwell-site)
  if(TARGET ${program})
    if(program IN_LIST tarnwell_reader_programs)
      set(destination ${tarnwell_reader_destination})
    else()
      set(destination ${CMAKE_INSTALL_BINDIR})
    endif()
    install(TARGETS ${program} RUNTIME DESTINATION ${destination} COMPONENT Runtime)
  endif()
endforeach()

if(TARGET tarnwell-site)
  # The service, sandboxed and not enabled: an administrator turns it on.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/tarnwell-site.service.in ${PROJECT_BINARY_DIR}/tarnwell-site.service @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/tarnwell-site.service
    DESTINATION lib/systemd/system
    COMPONENT Runtime)
  # Its access log's rotation, which signals the service to open a new file.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/tarnwell-site.logrotate
    DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/logrotate.d
    RENAME tarnwell-site
    COMPONENT Runtime)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Updater.cmake)

# pkg-config: the prefix is found from the .pc file's own place, so a tree
# installed with --prefix or DESTDIR, or moved afterwards, still works.
set(tarnwell_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TARNWELL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH tarnwell_pc_up "/${tarnwell_pc_dir}" "/")
  string(REGEX REPLACE "/$" "" tarnwell_pc_up "${tarnwell_pc_up}")
  set(TARNWELL_PC_PREFIX "\${pcfiledir}/${tarnwell_pc_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(TARNWELL_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(TARNWELL_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarnwell.pc.in ${PROJECT_BINARY_DIR}/tarnwell.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarnwell.pc
  DESTINATION ${tarnwell_pc_dir}
  COMPONENT Development)

# CMake package: find_package(Tarnwell) gives the target Tarnwell::Tarnwell.
set(tarnwell_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tarnwell)
install(EXPORT TarnwellTargets
  NAMESPACE Tarnwell::
  DESTINATION ${tarnwell_cmake_dir}
  COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TarnwellConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TarnwellConfig.cmake
  INSTALL_DESTINATION ${tarnwell_cmake_dir})
# A request for 1.x is met by any 1.y with y >= x: the major version is the
# soname's.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarnwellConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/TarnwellConfig.cmake
    ${PROJECT_BINARY_DIR}/TarnwellConfigVersion.cmake
  DESTINATION ${tarnwell_cmake_dir}
  COMPONENT Development)
