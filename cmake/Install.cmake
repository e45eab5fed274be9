# The binary goes to ${prefix}/${CMAKE_INSTALL_LIBEXECDIR}/tarnwick/tarnwick,
# setuid root. Mode 4750 with the group sitekeep limits who may run it at all;
# without that group the caller check is the only gate, and the install says
# so. Accounts and groups are never created here.
#
# A staged install (DESTDIR set, as CPack and distribution builds do) leaves
# the owner alone and the mode 0755: the group that counts is the one on the
# target server, so the package's post-install script decides there. The
# policy is written once, in that script (cmake/postinst.in); a real install
# runs it on the installed binary.
set(TARNWICK_PACKAGED_BINARY [["$1"]])
set(TARNWICK_STATOVERRIDE_CHECK "")
configure_file("${CMAKE_CURRENT_LIST_DIR}/postinst.in" "${CMAKE_BINARY_DIR}/install/setuid" @ONLY)
install(TARGETS tarnwick RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/tarnwick"
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                    WORLD_READ WORLD_EXECUTE)
install(CODE "set(TARNWICK_LIBEXEC \"${CMAKE_INSTALL_LIBEXECDIR}\")")
install(CODE "set(TARNWICK_SETUID_SCRIPT \"${CMAKE_BINARY_DIR}/install/setuid\")")
install(CODE [[
  if(IS_ABSOLUTE "${TARNWICK_LIBEXEC}")
    set(_binary "$ENV{DESTDIR}${TARNWICK_LIBEXEC}/tarnwick/tarnwick")
  else()
    set(_binary "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TARNWICK_LIBEXEC}/tarnwick/tarnwick")
  endif()
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged install: ${_binary} left 0755; owner, group and setuid bit are set on the server")
  else()
    execute_process(COMMAND sh "${TARNWICK_SETUID_SCRIPT}" "${_binary}" RESULT_VARIABLE _failed
                    ERROR_VARIABLE _notice ERROR_STRIP_TRAILING_WHITESPACE)
    if(_failed)
      message(FATAL_ERROR "setting owner and mode of ${_binary} failed: ${_notice}")
    elseif(NOT _notice STREQUAL "")
      message(WARNING "${_notice}")
    endif()
  endif()
]])

# Manual pages ship compressed, as both Debian and RPM distributions expect.
find_program(TARNWICK_GZIP gzip REQUIRED)
set(TARNWICK_MANUAL_PAGE "${CMAKE_CURRENT_BINARY_DIR}/tarnwick.8.gz")
add_custom_command(
  OUTPUT "${TARNWICK_MANUAL_PAGE}"
  COMMAND "${TARNWICK_GZIP}" -9 -n -c "${PROJECT_SOURCE_DIR}/doc/tarnwick.8" > "${TARNWICK_MANUAL_PAGE}"
  DEPENDS "${PROJECT_SOURCE_DIR}/doc/tarnwick.8"
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(tarnwick_manual_page ALL DEPENDS "${TARNWICK_MANUAL_PAGE}")
install(FILES "${TARNWICK_MANUAL_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
