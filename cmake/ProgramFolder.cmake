# The program folder is the install prefix: the executable, the election
# database qm.mdb, the settings file qm.ini and the manual live side by side,
# because the program finds its data next to itself.
install(TARGETS qiming-vote RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION help)
# An existing qm.mdb is an election in progress: it is never replaced.
install(CODE "execute_process(COMMAND \"$<TARGET_FILE:qm-makedb>\" \"\${CMAKE_INSTALL_PREFIX}/qm.mdb\" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR \"qm-makedb failed\")
endif()")
