# The binary goes to a libexec directory, setuid root. Mode 4750 with the
# group sitekeep limits who may run it at all; without that group the caller
# check is the only gate, and the install says so.
install(TARGETS tarnwick RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/tarnwick"
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
install(CODE "set(TARNWICK_LIBEXEC \"${CMAKE_INSTALL_LIBEXECDIR}\")")
install(CODE [[
  set(_binary "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TARNWICK_LIBEXEC}/tarnwick/tarnwick")
  execute_process(COMMAND getent group sitekeep RESULT_VARIABLE _no_group OUTPUT_QUIET ERROR_QUIET)
  if(_no_group EQUAL 0)
    execute_process(COMMAND chown root:sitekeep "${_binary}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chmod 4750 "${_binary}" COMMAND_ERROR_IS_FATAL ANY)
  else()
    message(WARNING "group sitekeep does not exist: installing ${_binary} with mode 4755; the caller check is the only gate")
    execute_process(COMMAND chown root:root "${_binary}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chmod 4755 "${_binary}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
]])
