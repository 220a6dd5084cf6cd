# Default Qt major: the one that the installed OBS links against, so that the
# module loads into it. Debian's OBS 29 uses Qt 5; current releases use Qt 6.
set(TALLYHOOK_DEFAULT_QT_VERSION 6)
find_program(TALLYHOOK_OBS_BINARY obs)
find_program(TALLYHOOK_LDD ldd)
if(TALLYHOOK_OBS_BINARY AND TALLYHOOK_LDD)
  execute_process(
    COMMAND "${TALLYHOOK_LDD}" "${TALLYHOOK_OBS_BINARY}"
    OUTPUT_VARIABLE _tallyhook_obs_libs
    ERROR_QUIET)
  if(_tallyhook_obs_libs MATCHES "libQt5Core")
    set(TALLYHOOK_DEFAULT_QT_VERSION 5)
  elseif(_tallyhook_obs_libs MATCHES "libQt6Core")
    set(TALLYHOOK_DEFAULT_QT_VERSION 6)
  endif()
endif()
