# .deb and .rpm packages: `cpack -G DEB` and `cpack -G RPM` in a build tree.
# The packages install under /usr; the binary ships root:root 0755 and the
# post-install script makes it setuid on the server (see cmake/postinst.in).

set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR sitekeep)
set(CPACK_PACKAGE_CONTACT "sitekeep engineering <engineering@sitekeep.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "The sitekeep service account starts tarnwick for one action on a hosting\n"
    "account's files, to run WP-CLI for a hosting account, or to read or\n"
    "replace root's identifier file. See tarnwick(8).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_RELEASE 1)

# The licence lives in LICENSE alone: its first line names it, the rest is
# its text. Debian's copyright file (machine-readable format) quotes it whole.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
string(REGEX MATCH "^[^\n]+" TARNWICK_LICENSE "${_license}")
string(REGEX MATCH "\nCopyright ([^\n]+)" _ "${_license}")
set(_copyright_holders "${CMAKE_MATCH_1}")
# The text as the license paragraph's continuation lines: each indented by a
# blank, an empty one written " .".
string(LENGTH "${TARNWICK_LICENSE}" _name_length)
string(SUBSTRING "${_license}" ${_name_length} -1 _license_text)
string(STRIP "${_license_text}" _license_text)
string(REGEX REPLACE "\n\n+" "\n.\n" _license_text "${_license_text}")
string(REPLACE "\n" "\n " _license_text " ${_license_text}")
set(TARNWICK_DEB_DOC "${CMAKE_BINARY_DIR}/packaging/deb/doc")
file(WRITE "${TARNWICK_DEB_DOC}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${_copyright_holders}
License: ${TARNWICK_LICENSE}
${_license_text}
")
file(CHMOD "${TARNWICK_DEB_DOC}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
configure_file("${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" "${CMAKE_BINARY_DIR}/packaging/deb/lintian/tarnwick"
               COPYONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(TARNWICK_RPM_LICENSE "${CMAKE_BINARY_DIR}/packaging/rpm/license")
file(COPY "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${TARNWICK_RPM_LICENSE}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# A portable build names in the changelogs what it was built with, so that it
# can be repeated: the compiler and the sysroot's packages (scripts/sysroot).
set(TARNWICK_BUILT_WITH "")
set(TARNWICK_SYSROOT_PACKAGES "")
if(CMAKE_SYSROOT)
  file(STRINGS "${CMAKE_SYSROOT}/.packages" TARNWICK_SYSROOT_PACKAGES)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SYSROOT}/.packages")
  get_filename_component(_suite "${CMAKE_SYSROOT}" NAME)
  string(REPLACE GNU GCC _compiler "${CMAKE_CXX_COMPILER_ID}")
  set(TARNWICK_BUILT_WITH
      "Built by ${_compiler} ${CMAKE_CXX_COMPILER_VERSION} against Debian ${_suite}'s packages:")
endif()

# Read by cpack for each package format: the time stamps and the files that
# only one format carries.
configure_file("${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake.in" "${CMAKE_BINARY_DIR}/CPackProject.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackProject.cmake")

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
set(CPACK_RPM_PACKAGE_LICENSE "${TARNWICK_LICENSE}")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# The post-install script names the binary by its absolute path.
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
# No /usr/lib/.build-id links: the package holds one binary and no debuginfo.
# The build host and time come from SOURCE_DATE_EPOCH, not from the machine
# (rpm 4.14 has these macros).
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define _build_id_links none
%define packager ${CPACK_PACKAGE_CONTACT}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
# rpmbuild derives libc.so.6(GLIBC_N) requirements, all provided by glibc.
set(CPACK_RPM_PACKAGE_REQUIRES glibc)
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE "${CMAKE_BINARY_DIR}/packaging/rpm/post")
# The post-install script sets group and mode on the server: rpm -V must not
# report them as changed.
set(CPACK_RPM_USER_FILELIST "%verify(not mode group) ${TARNWICK_PACKAGED_BINARY}"
    "%license ${CPACK_PACKAGING_INSTALL_PREFIX}/share/licenses/tarnwick/LICENSE")
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
     /usr/share/man /usr/share/man/man8 /usr/libexec /usr/share/licenses)

include(CPack)
