# `cpack -G DEB` from the build folder makes spriteconv_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME spriteconv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SPRITECONV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-save sprite frames as uncompressed BMP files")
# Debian's tools show the extended description as it is: lines of at most
# 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "spriteconv re-saves numbered sprite frames, or a list of named images,
as plain uncompressed 24-bit BMP files in a folder called temp under the
current directory. It reads BMP (RLE and bit-field variants included), TGA,
PCX, PNG and LBM files through checks of its own before the Allegro 4
library decodes them, so that a damaged file is refused instead of crashing
it, and an output appears whole or not at all.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
