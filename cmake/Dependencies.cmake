find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(AVFILTER REQUIRED IMPORTED_TARGET libavfilter)
pkg_check_modules(LIBASS REQUIRED IMPORTED_TARGET libass)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(Poco REQUIRED COMPONENTS Foundation Net JSON)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

find_package(Qt6 REQUIRED COMPONENTS Core DBus Widgets Network OpenGL OpenGLWidgets Svg Test)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2)
find_package(SQLite3 REQUIRED)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET
  gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0 gstreamer-pbutils-1.0)
pkg_check_modules(UPNP REQUIRED IMPORTED_TARGET libupnp)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
