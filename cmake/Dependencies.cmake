# Every system package the project builds with, looked up once. Each is an imported
# target of the form Lumetra::Name that folders link; nothing else calls find_package
# or pkg_check_modules.

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# pkg-config modules as global imported targets, under one Lumetra:: alias each.
function(_lumetra_pkg alias)
    string(MAKE_C_IDENTIFIER "LUMETRA_PKG_${alias}" var)
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
    add_library(Lumetra::${alias} ALIAS PkgConfig::${var})
endfunction()

# FFmpeg: decoding, encoding, muxing, filters, resampling and scaling.
_lumetra_pkg(FFmpeg libavcodec libavformat libavfilter libavutil libswresample libswscale)
_lumetra_pkg(ALSA alsa)
_lumetra_pkg(Jpeg libjpeg)
_lumetra_pkg(Tiff libtiff-4)
_lumetra_pkg(Gif libgif)
_lumetra_pkg(Lame lame)
_lumetra_pkg(Xml2 libxml-2.0)
_lumetra_pkg(DvdRead dvdread)
_lumetra_pkg(Isofs libisofs-1)
_lumetra_pkg(Mpeg2 libmpeg2)
# The X connection under Qt, for what Qt leaves unsaid to the X server.
_lumetra_pkg(Xcb xcb)

# libyuv ships no pkg-config file.
find_path(LUMETRA_LIBYUV_INCLUDE libyuv.h REQUIRED)
find_library(LUMETRA_LIBYUV_LIBRARY yuv REQUIRED)
add_library(Lumetra::Yuv UNKNOWN IMPORTED GLOBAL)
set_target_properties(Lumetra::Yuv PROPERTIES IMPORTED_LOCATION "${LUMETRA_LIBYUV_LIBRARY}"
                                               INTERFACE_INCLUDE_DIRECTORIES "${LUMETRA_LIBYUV_INCLUDE}")

find_package(Qt6 REQUIRED COMPONENTS Widgets DBus Test)

# The outside encoder program that Portavid runs.
find_program(LUMETRA_FFMPEG ffmpeg REQUIRED)

if(LUMETRA_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(LUMETRA_BENCH)
    find_package(benchmark REQUIRED)
endif()
