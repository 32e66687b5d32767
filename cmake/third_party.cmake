# Third-party code comes only from Debian packages. The Windows build sees just
# the header-only ones, through a private include folder of links so that the
# Linux system headers never leak into a mingw compile.
set(VOLAN_HDR_DIR ${CMAKE_BINARY_DIR}/_hdr)
file(MAKE_DIRECTORY ${VOLAN_HDR_DIR})
foreach(pair "rapidxml;/usr/include/rapidxml" "stb;/usr/include/stb"
             "nlohmann;/usr/include/nlohmann" "utf8cpp;/usr/include/utf8cpp")
  list(GET pair 0 name)
  list(GET pair 1 target)
  if(EXISTS ${target} AND NOT EXISTS ${VOLAN_HDR_DIR}/${name})
    file(CREATE_LINK ${target} ${VOLAN_HDR_DIR}/${name} SYMBOLIC)
  endif()
endforeach()
add_library(volan_headers INTERFACE)
target_include_directories(volan_headers SYSTEM INTERFACE ${VOLAN_HDR_DIR})

find_package(Threads REQUIRED)

if(WIN32)
  add_library(volan_os INTERFACE)
  target_link_libraries(volan_os INTERFACE
    winhttp ws2_32 iphlpapi rasapi32 gdiplus crypt32 ole32 oleaut32 uuid shlwapi
    shell32 comctl32 uxtheme advapi32 user32 gdi32 userenv msimg32 version bcrypt imm32)
  target_compile_definitions(volan_os INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0601)
  # GoogleTest has no mingw package: build it from Debian's sources.
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    add_library(volan_gtest INTERFACE)
    target_link_libraries(volan_gtest INTERFACE gtest gmock gtest_main)
  endif()
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
  pkg_check_modules(CRYPTO REQUIRED IMPORTED_TARGET libcrypto libssl)
  pkg_check_modules(SECRET IMPORTED_TARGET libsecret-1)
  pkg_check_modules(GTK IMPORTED_TARGET gtk+-3.0)
  # The X shape extension, for window shapes GDK would send only with a paint.
  pkg_check_modules(XEXT IMPORTED_TARGET xext x11)
  pkg_check_modules(WEBKIT IMPORTED_TARGET webkit2gtk-4.1)
  pkg_check_modules(APPINDICATOR IMPORTED_TARGET ayatana-appindicator3-0.1)
  # Xlib itself: a second copy finds the first one's windows by class.
  pkg_check_modules(X11 IMPORTED_TARGET x11)
  add_library(volan_os INTERFACE)
  target_link_libraries(volan_os INTERFACE PkgConfig::CURL PkgConfig::CRYPTO Threads::Threads util)
  # WebKit is not linked: the UI library loads it when the first web pane is made.
  foreach(mod SECRET GTK APPINDICATOR X11)
    if(${mod}_FOUND)
      target_link_libraries(volan_os INTERFACE PkgConfig::${mod})
      target_compile_definitions(volan_os INTERFACE VOLAN_HAVE_${mod}=1)
    endif()
  endforeach()
  if(XEXT_FOUND)
    target_link_libraries(volan_os INTERFACE PkgConfig::XEXT)
  endif()
  find_package(GTest REQUIRED)
  add_library(volan_gtest INTERFACE)
  target_link_libraries(volan_gtest INTERFACE GTest::gtest GTest::gmock GTest::gtest_main)
  find_package(benchmark QUIET)
endif()
