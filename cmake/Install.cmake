# The binary goes to ${prefix}/${CMAKE_INSTALL_LIBEXECDIR}/tarnwick/tarnwick,
# setuid root. Mode 4750 with the group sitekeep limits who may run it at all;
# without that group the caller check is the only gate, and the install says
# so. Accounts and groups are never created here.
#
# A staged install (DESTDIR set, as CPack and distribution builds do) leaves
# the owner alone and the mode 0755: the group that counts is the one on the
# target server, so the package's post-install script decides there.
install(TARGETS tarnwick RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/tarnwick"
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                    WORLD_READ WORLD_EXECUTE)
install(CODE "set(TARNWICK_LIBEXEC \"${CMAKE_INSTALL_LIBEXECDIR}\")")
install(CODE [[
  if(IS_ABSOLUTE "${TARNWICK_LIBEXEC}")
    set(_binary "$ENV{DESTDIR}${TARNWICK_LIBEXEC}/tarnwick/tarnwick")
  else()
    set(_binary "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TARNWICK_LIBEXEC}/tarnwick/tarnwick")
  endif()
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged install: ${_binary} left 0755; owner, group and setuid bit are set on the server")
  else()
    # chown clears the setuid bit, so the mode comes second.
    execute_process(COMMAND getent group sitekeep RESULT_VARIABLE _no_group OUTPUT_QUIET ERROR_QUIET)
    if(_no_group EQUAL 0)
      execute_process(COMMAND chown root:sitekeep "${_binary}" COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND chmod 4750 "${_binary}" COMMAND_ERROR_IS_FATAL ANY)
    else()
      message(WARNING "group sitekeep does not exist: installing ${_binary} with mode 4755; the caller check is the only gate")
      execute_process(COMMAND chown root:root "${_binary}" COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND chmod 4755 "${_binary}" COMMAND_ERROR_IS_FATAL ANY)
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
