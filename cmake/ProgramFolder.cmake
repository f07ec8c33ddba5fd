# The program folder is the install prefix: the executable, the election
# database qm.mdb, the settings file qm.ini and the manual live side by side,
# because the program finds its data next to itself.
option(QM_PACKAGE "Install the layout of the Debian package instead (cmake/Package.cmake)" OFF)
if(QM_PACKAGE)
  include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
  return()
endif()
option(QM_INSTALL_MENU_ENTRY "Also register the program in the user's desktop menu" ON)

install(TARGETS qiming-vote RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION help)
install(FILES ${CMAKE_SOURCE_DIR}/resources/qiming-vote.svg DESTINATION share/icons/hicolor/scalable/apps)
# An existing qm.mdb is an election in progress: it is never replaced.
# A staged install (DESTDIR) puts the database under the stage.
install(CODE "execute_process(COMMAND \"$<TARGET_FILE:qm-makedb>\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/qm.mdb\" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR \"qm-makedb failed\")
endif()")
# The desktop entry names the folder the program was installed into; a
# staged install writes it under DESTDIR, still naming the final folder, and
# leaves the user's own menu alone: the stage is not where the program runs.
# CPack stages with DESTDIR (DEB) or with a prefix in its own folder (archives).
install(CODE "
set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
get_filename_component(prefix \"\${prefix}\" ABSOLUTE)
set(entry \"[Desktop Entry]
Type=Application
Name=启明选举计票工具
Name[zh_CN]=启明选举计票工具
Comment=会议选举唱票计票
Exec=\\\"\${prefix}/qiming-vote\\\"
Path=\${prefix}
Icon=\${prefix}/share/icons/hicolor/scalable/apps/qiming-vote.svg
Terminal=false
Categories=Office;
\")
set(desktop \"\$ENV{DESTDIR}\${prefix}/share/applications/qiming-vote.desktop\")
file(WRITE \"\${desktop}\" \"\${entry}\")
message(STATUS \"Installing: \${desktop}\")
set(menu_entry \"${QM_INSTALL_MENU_ENTRY}\")
if(menu_entry AND DEFINED ENV{HOME} AND \"\$ENV{DESTDIR}\" STREQUAL \"\"
   AND NOT prefix MATCHES \"/_CPack_Packages/\")
  set(menu \"\$ENV{HOME}/.local/share/applications\")
  if(DEFINED ENV{XDG_DATA_HOME})
    set(menu \"\$ENV{XDG_DATA_HOME}/applications\")
  endif()
  file(MAKE_DIRECTORY \"\${menu}\")
  file(WRITE \"\${menu}/qiming-vote.desktop\" \"\${entry}\")
  message(STATUS \"Installing: \${menu}/qiming-vote.desktop\")
endif()
")
