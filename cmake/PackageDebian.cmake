# `cpack -G DEB`: one package, tarnwell, with everything an install gives
# (library, header, pkg-config and CMake files, the three programs, the
# databases, the Python package). Its layout comes from the configuration;
# scripts/build-deb.sh configures a build for it.
set(CPACK_DEBIAN_PACKAGE_NAME tarnwell)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarnwell maintainers <maintainers@tarnwell.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "offline IP-location lookups for IPv4 and IPv6 addresses
Tarnwell answers where an IP address is from range databases on the local
disk: a country or broad area and a finer place or network. The package holds
the shared library with its header, pkg-config and CMake files, the console
tool Quillet, the converter dbconvert, the window Ostrel, the lookup site
tarnwell-site with a systemd unit (not enabled), the Python package
tarnwell, the public QQWry.dat with its conversion qqwry.db, Sixlode.db
built from the published IPv6 range lists of ip-location-db, and
Tarnwell.mmdb, their answers as a MaxMind DB file for nginx's geoip2 module
and the other readers of that format.")
# The licence, and the notice that the shipped data's terms ask to pass on.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnwell
  COMPONENT Runtime)
# Dependencies from the programs' and the library's own links; the library's
# shlibs entry lets packages built against it depend on this version or later.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Only the Python package needs python3, and Ostrel shows Chinese only with a
# CJK font. Qt's own texts in Ostrel (buttons, right-click menus) are Chinese
# through Qt's translations, which the library scan cannot find.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# tarnwell-update checks a new Tarnwell.mmdb with either reader of the format.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-maxminddb | mmdb-bin")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
function(tarnwell_maintainer_script name)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/${name}.in ${PROJECT_BINARY_DIR}/debian/${name} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA} ${PROJECT_BINARY_DIR}/debian/${name}
    PARENT_SCOPE)
endfunction()

if(TARNWELL_INSTALL_PYTHONDIR)
  set(TARNWELL_DEB_PYTHON_PACKAGE_DIR ${CMAKE_INSTALL_PREFIX}/${TARNWELL_INSTALL_PYTHONDIR}/tarnwell)
  tarnwell_maintainer_script(prerm)
endif()

# The state folder and its `current` edition (ModuleFolder.cmake). Scripts of
# its own replace the ones CPack would write, so they run ldconfig as those do.
if(TARNWELL_PACKAGED_EDITION)
  set(STATE ${TARNWELL_INSTALL_STATEDIR})
  set(PACKAGED ${CMAKE_INSTALL_PREFIX}/${TARNWELL_PACKAGED_EDITION})
  tarnwell_maintainer_script(postinst)
  tarnwell_maintainer_script(postrm)
endif()

# The site's logrotate rule is the administrator's to change: a conffile, kept
# across upgrades.
if(TARGET tarnwell-site)
  file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "${CMAKE_INSTALL_FULL_SYSCONFDIR}/logrotate.d/tarnwell-site\n")
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/check-layout.cmake.in
  ${PROJECT_BINARY_DIR}/debian/check-layout.cmake @ONLY)
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/debian/check-layout.cmake)
