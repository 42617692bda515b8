# The Debian package: `cpack -G DEB` in the build folder writes quorvel_<version>_<arch>.deb.
# Included from the top level so that CPack's configuration lands in the build folder's root.
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvel developers")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for documents kept encrypted under a password")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorvel writes rich-text (RTF) and plain-text documents and keeps them in its
own encrypted container, opened only with the password. One main window holds
many editor windows; a document map lists the headings of a document. Any file
can also be encrypted into a container of its own.

The command-line tool quorvel-cli reads and writes the same formats for
scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVEL_HOMEPAGE}")
# Libraries come from dpkg-shlibdeps; what is loaded at run time is named here: the window
# system plug-ins and the SVG image plug-in (the program's icon).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# Russian texts of Qt's own dialogs, and the icon theme the toolbar falls back on.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, breeze-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\\\.git/")
include(CPack)
