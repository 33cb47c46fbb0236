# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh). It holds the component
# "program" only, installed under /usr; its library dependencies are computed from the program by
# dpkg-shlibdeps. It has no maintainer scripts: the menu and icon caches are refreshed by the
# triggers of the packages that own them, and the users' settings and client data, which live in
# their own home folders, are never the package's to touch.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${APPRAISAL_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Loamwise Software")
set(CPACK_PACKAGE_CONTACT ${APPRAISAL_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "appraise a plant nursery's inventory after a loss")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};program;/")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip.cmake)
set(CPACK_THREADS 1)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its display back-ends as plug-ins, which no library links to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack puts the summary on the first line and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop program for loss adjusters who appraise a plant nursery's
inventory after a loss under the nursery crop-insurance program: clients
and claims, the read-only plant catalog, valuation of line items under the
catalog's price limits and hardiness-zone rules, appraisal worksheets and
reports, and claim transfer files.

The package brings a sample catalog and the help pages. Each user's
settings and client data are kept in that user's own folders and stay
when the package is removed.")

include(CPack)
