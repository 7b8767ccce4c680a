# The Debian package: `cpack --config build/CPackConfig.cmake -B build/package` after a build.
# It holds what `cmake --install` puts under /usr: the program, the file manager page, the desktop
# entry, the icon and the AppStream metadata.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lorvane")
set(CPACK_PACKAGE_CONTACT "Lorvane <${LORVANE_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "media player with its own FFmpeg engine, subtitles, library and Wi-Fi transfer")
set(CPACK_PACKAGE_DESCRIPTION
  "Lorvane plays almost any video and audio file with its own playback engine on FFmpeg, shows
subtitles in any character set, keeps a media library with resume points, plays playlists,
network streams and UPnP/DLNA media servers, and serves its Documents folder over HTTP and FTP.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The shared libraries' packages come from dpkg-shlibdeps (dpkg-dev); what is loaded by name at
# run time is named here: the subtitles' font, and the system player's, DNS-SD's and OpenGL's
# helpers.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-open-sans")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, avahi-daemon, libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
include(CPack)
