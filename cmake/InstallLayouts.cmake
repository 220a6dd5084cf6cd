# The module is installed in one of two layouts, as two install components:
#
#   user    OBS's per-user plug-in folder: tallyhook/bin/64bit/tallyhook.so and
#           tallyhook/data/ below the prefix, which by default is the user's
#           plugins folder (UserPluginFolder.cmake). A plain `cmake --install`
#           installs this one, and the .tar.gz archive holds it.
#   system  where Debian's OBS loads system plug-ins, below /usr: the module in
#           lib/<multiarch>/obs-plugins/, its data in share/obs/obs-plugins/tallyhook/,
#           programs in bin/, the package documents in share/doc/tallyhook/.
#           EXCLUDE_FROM_ALL keeps it out of a plain install; only the .deb
#           (Packaging.cmake) installs it.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(TALLYHOOK_SYSTEM_MODULE_DIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/obs-plugins")
else()
  set(TALLYHOOK_SYSTEM_MODULE_DIR "lib/obs-plugins")
endif()
set(TALLYHOOK_SYSTEM_DATA_DIR "share/obs/obs-plugins/${PROJECT_NAME}")
set(TALLYHOOK_SYSTEM_DOC_DIR "share/doc/${PROJECT_NAME}")

# A stripped install (`cmake --install --strip`, CPack) also drops the
# compiler's .comment and .note sections, as Debian's dh_strip does.
function(_tallyhook_strip_notes target dir)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/$<TARGET_FILE_NAME:${target}>\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()" ${ARGN})
endfunction()

# tallyhook_install_module(TARGET DATA_DIR): the OBS module and its data folder, in both layouts.
function(tallyhook_install_module target data_dir)
  install(TARGETS ${target} LIBRARY DESTINATION ${PROJECT_NAME}/bin/64bit COMPONENT user)
  _tallyhook_strip_notes(${target} ${PROJECT_NAME}/bin/64bit COMPONENT user)
  install(DIRECTORY ${data_dir}/ DESTINATION ${PROJECT_NAME}/data COMPONENT user)
  install(TARGETS ${target} LIBRARY DESTINATION ${TALLYHOOK_SYSTEM_MODULE_DIR} COMPONENT system EXCLUDE_FROM_ALL)
  _tallyhook_strip_notes(${target} ${TALLYHOOK_SYSTEM_MODULE_DIR} COMPONENT system EXCLUDE_FROM_ALL)
  install(DIRECTORY ${data_dir}/ DESTINATION ${TALLYHOOK_SYSTEM_DATA_DIR} COMPONENT system EXCLUDE_FROM_ALL)
endfunction()

# tallyhook_gzip(SOURCE OUTPUT): OUTPUT is SOURCE compressed as Debian wants
# its documents (-9, and -n: no name or time stamp inside), made in the build.
function(tallyhook_gzip source output)
  get_filename_component(name ${output} NAME)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${source} > ${output} DEPENDS ${source} VERBATIM)
  add_custom_target(tallyhook-gzip-${name} ALL DEPENDS ${output})
endfunction()

# tallyhook_install_program(TARGET): a command-line program, into /usr/bin of
# the .deb, with its manual page packaging/man/TARGET.1 (Debian wants one for
# every program). It has no place in an OBS plug-in folder, so the user layout
# and the archive leave it out.
function(tallyhook_install_program target)
  set(page ${PROJECT_SOURCE_DIR}/packaging/man/${target}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "${target} has no manual page ${page}")
  endif()
  set_property(GLOBAL APPEND PROPERTY TALLYHOOK_PROGRAMS ${target})
  install(TARGETS ${target} RUNTIME DESTINATION bin COMPONENT system EXCLUDE_FROM_ALL)
  _tallyhook_strip_notes(${target} bin COMPONENT system EXCLUDE_FROM_ALL)
  tallyhook_gzip(${page} ${PROJECT_BINARY_DIR}/packaging/${target}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${target}.1.gz DESTINATION share/man/man1 COMPONENT system
          EXCLUDE_FROM_ALL)
endfunction()
