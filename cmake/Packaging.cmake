# .deb and .rpm packages: `cpack -G DEB` and `cpack -G RPM` in a build tree.
# The packages install under /usr; the binary ships root:root 0755 and the
# post-install script makes it setuid on the server (see cmake/postinst.in).

# The one-line description is the README's first line of prose.
file(STRINGS "${PROJECT_SOURCE_DIR}/README.md" _readme_lines)
foreach(_line IN LISTS _readme_lines)
  if(NOT _line STREQUAL "" AND NOT _line MATCHES "^#")
    string(REGEX REPLACE "\\.$" "" TARNWICK_SUMMARY "${_line}")
    break()
  endif()
endforeach()

set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR sitekeep)
set(CPACK_PACKAGE_CONTACT "sitekeep engineering <engineering@sitekeep.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TARNWICK_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION
    "The sitekeep service account starts tarnwick for one action on a hosting\n"
    "account's files, to run WP-CLI for a hosting account, or to read or\n"
    "replace root's identifier file. See tarnwick(8).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBEXECDIR}")
  set(TARNWICK_PACKAGED_BINARY "${CMAKE_INSTALL_LIBEXECDIR}/tarnwick/tarnwick")
else()
  set(TARNWICK_PACKAGED_BINARY "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/tarnwick/tarnwick")
endif()

# One script body for both formats; only Debian has dpkg-statoverride.
set(TARNWICK_STATOVERRIDE_CHECK [[
case "$1" in configure) ;; *) exit 0 ;; esac
# An administrator's dpkg-statoverride entry wins; dpkg has applied it.
if dpkg-statoverride --list "$binary" >/dev/null 2>&1; then
  exit 0
fi
]])
configure_file("${CMAKE_CURRENT_LIST_DIR}/postinst.in" "${CMAKE_BINARY_DIR}/packaging/deb/postinst" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(TARNWICK_STATOVERRIDE_CHECK "")
configure_file("${CMAKE_CURRENT_LIST_DIR}/postinst.in" "${CMAKE_BINARY_DIR}/packaging/rpm/post" @ONLY)

# Debian
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# dpkg-shlibdeps turns the binary's glibc symbol versions into "libc6 (>= N)";
# libstdc++ and libgcc are linked in, so nothing else appears.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/packaging/deb/postinst")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# RPM
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE "Proprietary")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# The post-install script names the binary by its absolute path.
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
# No /usr/lib/.build-id links: the package holds one binary and no debuginfo.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
# rpmbuild derives libc.so.6(GLIBC_N) requirements, all provided by glibc.
set(CPACK_RPM_PACKAGE_REQUIRES glibc)
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE "${CMAKE_BINARY_DIR}/packaging/rpm/post")
# The post-install script sets group and mode on the server: rpm -V must not
# report them as changed.
set(CPACK_RPM_USER_FILELIST "%verify(not mode group) ${TARNWICK_PACKAGED_BINARY}")
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
     /usr/share/man /usr/share/man/man8 /usr/libexec)

include(CPack)
