# The packages as a test: `--target package` makes the .deb and the archive
# (package-build), their contents and lintian are checked (package-check), and
# in builds with the Qt of the OBS installed (Qt 5 for OBS 29, Qt 6 for OBS
# 30 and 32 in the roots) the .deb is installed into the system with apt and
# tried in that real OBS, then removed (e2e-system-install). Included at the end of the
# top-level CMakeLists.txt, once every installed program is known.

set(_tallyhook_deb "${PROJECT_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME}")
set(_tallyhook_archive "${PROJECT_BINARY_DIR}/${CPACK_TALLYHOOK_ARCHIVE_NAME}.tar.gz")

add_test(NAME package-build COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target package)
set_tests_properties(package-build PROPERTIES FIXTURES_SETUP tallyhook-packages TIMEOUT 600 LABELS package)

get_property(_tallyhook_programs GLOBAL PROPERTY TALLYHOOK_PROGRAMS)
set(_tallyhook_program_args)
foreach(program IN LISTS _tallyhook_programs)
  list(APPEND _tallyhook_program_args --program ${program})
endforeach()
add_test(NAME package-check
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_packages.py
                 --deb ${_tallyhook_deb} --archive ${_tallyhook_archive} --data ${PROJECT_SOURCE_DIR}/data
                 --version ${PROJECT_VERSION} --deb-version ${TALLYHOOK_DEB_VERSION} --qt ${QT_VERSION} --obs-version ${TALLYHOOK_OBS_VERSION}
                 ${_tallyhook_program_args})
set_tests_properties(package-check PROPERTIES FIXTURES_REQUIRED tallyhook-packages TIMEOUT 300 LABELS package)

if(TALLYHOOK_E2E AND ((QT_VERSION STREQUAL "5" AND _tallyhook_obs_major LESS 30)
                      OR (QT_VERSION STREQUAL "6" AND _tallyhook_obs_major GREATER_EQUAL 30)))
  # Installs the package system-wide: no other OBS may run meanwhile. The
  # script holds the machine-wide real-OBS lock exclusively; the resource lock
  # keeps this build's other end-to-end tests from waiting on it in parallel.
  add_test(NAME e2e-system-install
           COMMAND ${TALLYHOOK_E2E_PYTHON} ${PROJECT_SOURCE_DIR}/tests/e2e/system_install.py
                   --deb ${_tallyhook_deb}
                   --module $<TARGET_FILE:tallyhook>
                   --data ${PROJECT_SOURCE_DIR}/data
                   --probe $<TARGET_FILE:tallyhook-e2e-probe>
                   --expect-version ${PROJECT_VERSION}
                   --deb-version ${TALLYHOOK_DEB_VERSION}
                   --keep ${PROJECT_BINARY_DIR}/tests/e2e-runs
                   --deadline 400)
  set_tests_properties(e2e-system-install PROPERTIES FIXTURES_REQUIRED tallyhook-packages TIMEOUT 480
                                                     RESOURCE_LOCK tallyhook-e2e-obs LABELS e2e)
endif()
