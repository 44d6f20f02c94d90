# Install layout and the Debian package. GNUInstallDirs gives Debian's places:
# /usr/bin/velta-host, /usr/lib/<multiarch>/velta/libRDevolucaoProdutoDestino.so (a plug-in,
# not a library for other programs to link), /usr/share/doc/velta/README.md and docs/.
include(GNUInstallDirs)

set(VELTA_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/velta")
install(TARGETS velta-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS RDevolucaoProdutoDestino LIBRARY DESTINATION ${VELTA_INSTALL_MODULEDIR}
        NAMELINK_SKIP)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README links into docs/: they ship beside it.
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velta)
set(CPACK_PACKAGE_VENDOR "Velta")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Returns-by-destination report module and its ERP host (velta-host)")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velta)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velta developers <dev@velta.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The linked libraries' packages come from dpkg-shlibdeps; what is loaded at run time by name
# (Qt's database drivers and platform plug-ins) and the report fonts are listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, fonts-liberation")
# Qt's own dialogs in the module's language, the system's reasons in the user's, and a face
# for characters that Liberation Sans lacks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libc-l10n, fonts-dejavu-core")
include(CPack)
