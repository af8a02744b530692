# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh)
# makes tessarin_VERSION_ARCH.deb of what the install rules put under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessarin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${TESSARIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSARIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSARIN_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The synopsis, then the long description as plain lines: CPack puts the
# synopsis first and indents the lines as the control file wants them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make RSA keys and encrypt or decrypt files with them")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Tessarin makes RSA key pairs of 512 to 2048 bits, saves them as two key files
and encrypts or decrypts one file or a list of files with them, in a window
whose texts are Japanese, or from the command line with tessarin-cli.
It is textbook RSA without padding or integrity checks: a tool to learn and
experiment with, not to protect secrets.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)

# The shared libraries the programs link (Qt 6, the C++ runtime) come from
# dpkg-shlibdeps; the window also needs its dialog font and Qt's Japanese
# texts, which it loads at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")

include(CPack)
