# Layout of the Debian package (QM_PACKAGE=ON, `cpack -G DEB`, see
# scripts/package.sh). Nothing the package installs is the user's: the
# program and qm-makedb live read-only in lib/qiming-vote, the launcher in
# bin gives every user a program folder of their own (~/QimingVote) holding
# the election database and settings, and the manual lives in
# share/qiming-vote/help. No database is made at install time and the
# package has no maintainer scripts, so installing, upgrading and removing
# it never touch a user's election.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
set(QM_PACKAGE_LIBDIR "${CMAKE_INSTALL_PREFIX}/lib/qiming-vote")
set(QM_PACKAGE_HELPDIR "${CMAKE_INSTALL_PREFIX}/share/qiming-vote/help")
set(QM_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(QM_PACKAGE_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS qiming-vote qm-makedb RUNTIME DESTINATION lib/qiming-vote)
configure_file(${QM_PACKAGING_DIR}/qiming-vote.in ${QM_PACKAGE_OUT}/qiming-vote @ONLY)
install(PROGRAMS ${QM_PACKAGE_OUT}/qiming-vote DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION share/qiming-vote/help)
install(FILES ${CMAKE_SOURCE_DIR}/resources/qiming-vote.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${QM_PACKAGING_DIR}/qiming-vote.desktop DESTINATION share/applications)
install(FILES ${QM_PACKAGING_DIR}/copyright DESTINATION share/doc/qiming-vote)

# The changelog's newest entry is the version being packaged.
file(STRINGS ${QM_PACKAGING_DIR}/changelog QM_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QM_CHANGELOG_TOP MATCHES "^qiming-vote \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()
# Compressed at configure time (reproducibly: no name, no time stamp);
# configure_file makes an edit of either file re-run the configuration.
foreach(doc changelog qiming-vote.1)
  configure_file(${QM_PACKAGING_DIR}/${doc} ${QM_PACKAGE_OUT}/${doc} COPYONLY)
  execute_process(COMMAND gzip -9nf ${QM_PACKAGE_OUT}/${doc} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${QM_PACKAGE_OUT}/changelog.gz DESTINATION share/doc/qiming-vote)
install(FILES ${QM_PACKAGE_OUT}/qiming-vote.1.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qiming-vote)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "maintainers <maintainers@users.noreply.c-seed-1c1b9e8f.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries it links come from dpkg-shlibdeps (libxlsxwriter, which writes
# the .xlsx exports, is named as well); what it loads at run time is listed:
# the SQLite driver of Qt SQL, the X11 platform plugin, the CJK fonts the
# chart and the documents use, Qt's own translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libxlsxwriter4, libqt6sql6-sqlite, qt6-qpa-plugins, fonts-noto-cjk, qt6-translations-l10n")
# The manual opens in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "count the ballots of a meeting's election / 会议选举计票")
# Lines of the long description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "启明选举计票工具：会议选举现场唱票计票用的桌面程序。每念一张
选票，操作员在屏幕上为每位候选人标记赞成、不赞成或弃权；程序判定
选票类型，保存选票，重新计票，并在投影屏幕上刷新全屏柱状图。另有
候选人导入与编辑、批量录入、撤销、意外退出后恢复、导出 Excel 表格、
唱票报告和空白选票（Word 文档），以及合并其他计票点的选票。

A desktop program that counts the ballots of an election at a meeting while
they are read out: the operator marks every candidate yes, no or blank for
each ballot; the program classifies and stores the ballot, recounts and
redraws a full-screen bar chart for the projector. Also candidate import and
editing, batch entry, undo, recovery after a crash, spreadsheet exports, a
counting report and blank ballot papers, and merging the ballots of another
counting station.

每位用户的选举数据保存在自己的程序文件夹 ~/QimingVote 中；安装、升级、
卸载软件包都不会改动它。Each user's election lives in their own program
folder, ~/QimingVote; installing, upgrading or removing the package never
changes it.")
include(CPack)
