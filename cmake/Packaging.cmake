# `cmake --build BUILD --target package` makes two packages of the same build:
#
#   tallyhook_<version>_<arch>.deb      the system layout (InstallLayouts.cmake)
#                                       below /usr, for Debian's and Ubuntu's OBS
#   tallyhook-<version>-linux-<cpu>-qt<N>.tar.gz
#                                       the user layout, to unpack into
#                                       ~/.config/obs-studio/plugins/
#
# Each generator installs one component; PackagingPerGenerator.cmake picks it
# when CPack runs.

# The OBS and Qt that the module is built for: a module built with another
# Qt than OBS's crashes OBS, so the package says which it is.
string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" TALLYHOOK_OBS_VERSION "${libobs_VERSION}")
string(REGEX MATCH "^[0-9]+\\.[0-9]+" _tallyhook_obs_minor "${libobs_VERSION}")
string(REGEX MATCH "^[0-9]+" _tallyhook_obs_major "${libobs_VERSION}")
set(TALLYHOOK_QT_VERSION_FULL "${Qt${QT_VERSION}Core_VERSION}")

# OBS Studio 30 dropped Qt 5, and Debian's OBS before 30 is built with Qt 5:
# a Qt 5 module fits OBS from the built-against version up to 30, a Qt 6
# module fits OBS 30 and later.
if(QT_VERSION STREQUAL "5")
  set(_tallyhook_obs_depends "obs-studio (>= ${_tallyhook_obs_minor}), obs-studio (<< 30)")
elseif(_tallyhook_obs_major LESS 30)
  set(_tallyhook_obs_depends "obs-studio (>= 30)")
else()
  set(_tallyhook_obs_depends "obs-studio (>= ${_tallyhook_obs_minor})")
endif()

set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "tallyhook maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OBS Studio panel to mark clips and keep time notes")
set(CPACK_PACKAGE_DESCRIPTION
    "A dock panel and three hotkeys (START, END, MARK) for OBS Studio that mark
clip-worthy moments during long recordings and streams. Every marker gets a
note and an exact, estimated or unknown time, and a plain-text time notes
file beside the recording is kept up to date after every change.

Built against OBS Studio ${TALLYHOOK_OBS_VERSION} and Qt ${TALLYHOOK_QT_VERSION_FULL}; OBS crashes when it loads
a module built with another Qt than its own.")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/PackagingPerGenerator.cmake")
# read by PackagingPerGenerator.cmake
set(CPACK_TALLYHOOK_BUILD_DIR "${PROJECT_BINARY_DIR}")
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" _tallyhook_platform)
set(CPACK_TALLYHOOK_ARCHIVE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${_tallyhook_platform}-qt${QT_VERSION}")

# The .deb. Add further files to it by installing them in the `system`
# component (tallyhook_install_program for a program in /usr/bin).
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE TALLYHOOK_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TALLYHOOK_DEB_ARCH)
  set(TALLYHOOK_DEB_ARCH amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${TALLYHOOK_DEB_ARCH}")
# One .deb per release, each built there against that release's OBS, Qt and
# FFmpeg: the release goes into the version (0.2.0~deb12, 0.2.0~deb13,
# 0.2.0~debsid, in that order for dpkg) and so into the file name.
if(NOT TALLYHOOK_DEB_RELEASE)
  set(_tallyhook_os_id "")
  set(_tallyhook_os_version "")
  if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release _tallyhook_os_lines)
    foreach(line IN LISTS _tallyhook_os_lines)
      if(line MATCHES "^ID=\"?([^\"]*)\"?$")
        set(_tallyhook_os_id "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^VERSION_ID=\"?([^\"]*)\"?$")
        set(_tallyhook_os_version "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  if(_tallyhook_os_id STREQUAL "debian")
    # Debian unstable has no VERSION_ID.
    if(_tallyhook_os_version)
      set(_tallyhook_release "deb${_tallyhook_os_version}")
    else()
      set(_tallyhook_release "debsid")
    endif()
  elseif(_tallyhook_os_id)
    set(_tallyhook_release "${_tallyhook_os_id}${_tallyhook_os_version}")
  else()
    set(_tallyhook_release "linux")
  endif()
  set(TALLYHOOK_DEB_RELEASE "${_tallyhook_release}" CACHE STRING
      "The release that the .deb is built for, in its version and file name (deb12, deb13, debsid)")
endif()
set(TALLYHOOK_DEB_VERSION "${PROJECT_VERSION}~${TALLYHOOK_DEB_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_VERSION "${TALLYHOOK_DEB_VERSION}")
set(CPACK_DEBIAN_FILE_NAME "${PROJECT_NAME}_${TALLYHOOK_DEB_VERSION}_${TALLYHOOK_DEB_ARCH}.deb")
set(TALLYHOOK_DEB_MAINTAINER "tallyhook maintainers <maintainers@users.noreply.c-seed-fb80c89c.example>"
    CACHE STRING "Maintainer field of the .deb")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALLYHOOK_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_tallyhook_obs_depends}")

# Debian wants a copyright file and, in a native package, a changelog.gz
# (compressed with -n, so that no time stamp goes into it).
string(TIMESTAMP TALLYHOOK_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
tallyhook_gzip(${PROJECT_BINARY_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${TALLYHOOK_SYSTEM_DOC_DIR} COMPONENT system EXCLUDE_FROM_ALL)

include(CPack)

# A sanitized or fuzzing build is instrumented and built without fortify: not a
# package a user would get, so its packages are not checked.
if(TALLYHOOK_BUILD_TESTS AND NOT TALLYHOOK_SANITIZE AND NOT TALLYHOOK_FUZZ)
  include(${PROJECT_SOURCE_DIR}/tests/package/PackageTests.cmake)
endif()
