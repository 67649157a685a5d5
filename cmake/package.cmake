# An installable Debian package of the installed layout: `cpack -G DEB` in a build tree makes
# quillon_<version>_<arch>.deb, which `apt install ./quillon_*.deb` installs with what it needs. Its
# dependencies are the Debian packages of the libraries the programs link (found by dpkg-shlibdeps), so
# build the package from a plain build tree: a sanitizer build would need the sanitizers' libraries too.
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "Quillon")
set(CPACK_PACKAGE_CONTACT "Quillon maintainers <maintainers@users.noreply.c-seed-6f00b179.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch video converter for portable players")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillon converts a whole list of videos in one run into MP4 (H.264 or MPEG-4 video, AAC sound) or WMV\n\
files that portable players such as the Zune play. Each video can be trimmed while its preview plays;\n\
the output follows a device profile or settings of one's own. Besides the window there are a batch\n\
command (quillon-batch) and the engine's command-line front end (quillon-engine).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linking shows them: the session bus for the desktop services, the Wayland
# platform plugin for Wayland sessions (X11's comes with the Qt GUI library).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session | dbus-x11, qt6-wayland")
include(CPack)
