# Installation into a Debian file tree and the .deb that scripts/package-linux makes.
if(WIN32)
    return()
endif()

include(GNUInstallDirs)

install(TARGETS ensayos RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
set(CPACK_PACKAGE_CONTACT "Ensayos <ensayos@laboratorio.local>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Consulta de ensayos de laboratorio / laboratory assay records query")
# Debian shows the long description as typed; its lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Lista los ensayos de laboratorio guardados en un servidor MySQL/MariaDB por\n\
tipo de ensayo, rango de fechas y orden, y copia la grilla a una planilla.\n\
Lists the laboratory assay records kept on a MySQL/MariaDB server by assay\n\
type, date range and order, and copies the grid into a spreadsheet.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# What users install needs no symbol table; the error report's call chain reads the
# dynamic one that -rdynamic fills, which stripping keeps.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME ensayos)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ensayos <ensayos@laboratorio.local>")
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
    "libstdc++6 (>= 12.2.0)" "libgcc-s1 (>= 12.2.0)" "libc6 (>= 2.36)"
)
list(JOIN ENSAYOS_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# Liberation Sans stands in for Arial, the font of the grid and the workbook; "Planilla"
# opens the workbook with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, xdg-utils")

include(CPack)
