# Installation into a Debian file tree and the .deb that scripts/package-linux makes.
if(WIN32)
    return()
endif()

include(GNUInstallDirs)

install(TARGETS ensayos RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian's documentation of the package, made from the project's own files: the
# copyright file in its machine-readable form from LICENSE, the changelog, and the
# manual page from its template and the program's own --help.
set(ENSAYOS_DEB_DOC ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
# Whoever builds the package for a laboratory puts their own address here.
set(ENSAYOS_DEB_MAINTAINER "Ensayos <ensayos@example.org>" CACHE STRING "Maintainer of the Linux package")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ENSAYOS_COPYRIGHT_LINE REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" ENSAYOS_COPYRIGHT "${ENSAYOS_COPYRIGHT_LINE}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ENSAYOS_LICENSE)
string(REGEX REPLACE "^MIT License\n\nCopyright [^\n]*\n\n" "" ENSAYOS_LICENSE "${ENSAYOS_LICENSE}")
string(REGEX REPLACE "\n$" "" ENSAYOS_LICENSE "${ENSAYOS_LICENSE}")
string(REGEX REPLACE "\n\n" "\n.\n" ENSAYOS_LICENSE "${ENSAYOS_LICENSE}")
string(REPLACE "\n" "\n " ENSAYOS_LICENSE_TEXT " ${ENSAYOS_LICENSE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${ENSAYOS_DEB_DOC}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${ENSAYOS_DEB_DOC}/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(
    OUTPUT ${ENSAYOS_DEB_DOC}/ensayos.1 ${ENSAYOS_DEB_DOC}/ensayos.1.gz ${ENSAYOS_DEB_DOC}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 $<TARGET_FILE:ensayos> --help > ${ENSAYOS_DEB_DOC}/help.txt
    COMMAND ${CMAKE_COMMAND} -DHELP=${ENSAYOS_DEB_DOC}/help.txt -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/ensayos.1.in
            -DVERSION=${PROJECT_VERSION} -DOUTPUT=${ENSAYOS_DEB_DOC}/ensayos.1 -P ${CMAKE_CURRENT_LIST_DIR}/manpage.cmake
    COMMAND ${GZIP} -9nc ${ENSAYOS_DEB_DOC}/ensayos.1 > ${ENSAYOS_DEB_DOC}/ensayos.1.gz
    COMMAND ${GZIP} -9nc ${ENSAYOS_DEB_DOC}/changelog > ${ENSAYOS_DEB_DOC}/changelog.gz
    DEPENDS ensayos ${ENSAYOS_DEB_DOC}/changelog ${CMAKE_CURRENT_LIST_DIR}/ensayos.1.in
            ${CMAKE_CURRENT_LIST_DIR}/manpage.cmake
    VERBATIM)
add_custom_target(debian-doc ALL DEPENDS ${ENSAYOS_DEB_DOC}/ensayos.1.gz ${ENSAYOS_DEB_DOC}/changelog.gz)
install(FILES ${ENSAYOS_DEB_DOC}/ensayos.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ENSAYOS_DEB_DOC}/copyright ${ENSAYOS_DEB_DOC}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ensayos)
# For IT: the read-only account on the laboratory's own server, and the accounts of
# single sign-on.
install(FILES ${PROJECT_SOURCE_DIR}/db/grants.sql ${PROJECT_SOURCE_DIR}/db/grants-kerberos.sql
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ensayos)
# The user guide, in Spanish, with its pictures.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/guia DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ensayos)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ensayos.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Menus prefer the scalable icon and fall back on the bitmap where SVG cannot be drawn.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ensayos.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ensayos.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ensayos)
set(CPACK_PACKAGE_VENDOR "Ensayos")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ENSAYOS_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Consulta de ensayos de laboratorio / laboratory assay records query")
# Debian shows the long description as typed; its lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Lista los ensayos de laboratorio guardados en un servidor MySQL/MariaDB por\n\
tipo de ensayo, rango de fechas y orden, y copia la grilla a una planilla.\n\
Lists the laboratory assay records kept on a MySQL/MariaDB server by assay\n\
type, date range and order, and copies the grid into a spreadsheet.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# What users install needs no symbol table; the error report's call chain reads the
# dynamic one that the program exports its names to (ENABLE_EXPORTS), which stripping keeps.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME ensayos)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ENSAYOS_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Declared by hand and checked by tests/packaging against what the program links on
# Debian 12, so that a missing package fails a test instead of an installation. The
# versions are those the package was built and tested with.
set(ENSAYOS_DEB_DEPENDS
    # The libraries the program links. On Debian 12 the X11 platform plugin, libqxcb,
    # ships in libqt6gui6, not in qt6-qpa-plugins.
    "libqt6core6 (>= 6.4.2)" "libqt6gui6 (>= 6.4.2)" "libqt6widgets6 (>= 6.4.2)"
    "libmariadb3 (>= 1:10.11.19)" "libxlsxwriter4 (>= 1.1.4)" "libsodium23 (>= 1.0.18)"
    "libqt6keychain1 (>= 0.13.2)"
    "libqt6dbus6 (>= 6.4.2)"
    # qtkeychain reaches the Secret Service through libsecret, which it loads at start.
    "libsecret-1-0 (>= 0.20.5)"
    # Asked why a single sign-on failed: no ticket, or an expired one.
    "libgssapi-krb5-2 (>= 1.20.1)"
    "libstdc++6 (>= 12.2.0)" "libgcc-s1 (>= 12.2.0)" "libc6 (>= 2.36)"
)
list(JOIN ENSAYOS_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# Liberation Sans stands in for Arial, the font of the grid and the workbook; "Planilla"
# opens the workbook with xdg-open. Single sign-on needs libmariadb's GSSAPI plugin,
# auth_gssapi_client.so, which Debian ships apart: only PCs that log on by Kerberos use
# it, and it brings the command-line client along, so a PC that logs on by password may
# go without it; apt installs it unless told not to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, xdg-utils, mariadb-plugin-gssapi-client (>= 1:10.11.19)")
# A Secret Service keeps the server's password (ensayos --store-password).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring | keepassxc")

include(CPack)
