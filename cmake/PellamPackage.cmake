# The Debian package: `cpack -G DEB` in the build folder makes
# pellam_<version>_amd64.deb from the install rules, its dependencies taken
# from the libraries the programs link, plus the data they read at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellam)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pellam")
set(CPACK_PACKAGE_CONTACT "Pellam developers <pellam@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Machine translation for Japanese, Chinese (Simplified and Traditional) and English")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Read at run time, not linked: the session bus, MeCab's dictionary and
# OpenCC's conversion tables.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus-daemon | dbus, mecab-ipadic-utf8, libopencc-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst)
include(CPack)
