# What `cmake --install` puts on a machine, and the Debian package CPack makes
# of the same tree: the shipped program (never the test variant), the value
# layer it links, the desktop entry, the application icon, the manual page,
# the copyright file and changelog, and the deployment folder. That folder is left empty: each deployment writes its own bundle
# information file there, and the repository holds none.
include(GNUInstallDirs)

# The program finds its deployment folder at ../share/brindlecap from its own
# folder, so the two destinations stay fixed whatever the install prefix.
set(BRINDLECAP_INSTALL_DEPLOYMENT_DIR "${CMAKE_INSTALL_DATADIR}/brindlecap")
set(BRINDLECAP_INSTALL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/brindlecap")

set_target_properties(brindlecap PROPERTIES INSTALL_RPATH "$ORIGIN/../${BRINDLECAP_INSTALL_PRIVATE_LIBDIR}")
install(TARGETS brindlecap RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS brindlecap_corevalues LIBRARY DESTINATION "${BRINDLECAP_INSTALL_PRIVATE_LIBDIR}")
install(FILES "${Brindlecap_SOURCE_DIR}/src/app/desktop/brindlecap.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${Brindlecap_SOURCE_DIR}/src/app/desktop/brindlecap.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(DIRECTORY DESTINATION "${BRINDLECAP_INSTALL_DEPLOYMENT_DIR}")

# The manual page and the changelog go compressed, as Debian has them: gzip
# at its best, with no name or time stamp in the header, so that the same
# sources give the same bytes. The copyright file stays plain text.
set(packaging_dir "${Brindlecap_SOURCE_DIR}/packaging")
set(compressed_dir "${CMAKE_BINARY_DIR}/packaging")
set(compressed)
foreach(source brindlecap.1 changelog)
  add_custom_command(OUTPUT "${compressed_dir}/${source}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${compressed_dir}"
    COMMAND gzip -9 -n -c "${packaging_dir}/${source}" > "${compressed_dir}/${source}.gz"
    DEPENDS "${packaging_dir}/${source}"
    VERBATIM)
  list(APPEND compressed "${compressed_dir}/${source}.gz")
endforeach()
add_custom_target(brindlecap_packaging_files ALL DEPENDS ${compressed})
install(FILES "${compressed_dir}/brindlecap.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${compressed_dir}/changelog.gz" "${packaging_dir}/copyright"
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/brindlecap")

# Runtime packages only: the libraries the program links, the platform and
# SVG plugins Qt loads at run time, and the fallback icon theme.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindlecap)
set(CPACK_PACKAGE_VENDOR durmane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Takes stock of the apps on an iPhone, iPad or iOS simulator")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package and CPack's work folder land in the build tree, wherever cpack
# runs from.
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_PACKAGE_DESCRIPTION "Brindlecap lists the apps of an iPhone or iPad connected by USB, or of a
booted iOS simulator, with their versions, app and data sizes, Home Screen
places, capabilities and App Store standing, and deletes the apps the user
picks. The same program lists devices and apps, deletes an app and writes a
device's app records to a file from the command line.")
# The project itself, at its own domain; no person.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brindlecap <brindlecap@durmane.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# A package user gets the program without the build's debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libgcc-s1, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), qt6-qpa-plugins, libqt6svg6, libqcoro6core0 (>= 0.8), libqcoro6network0 (>= 0.8), libplist3, libicu72, adwaita-icon-theme")
include(CPack)
