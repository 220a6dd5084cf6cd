# OBS loads user modules from $XDG_CONFIG_HOME/obs-studio/plugins/NAME/bin/64bit
# and their data from .../plugins/NAME/data. That folder is the default prefix.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  if(DEFINED ENV{XDG_CONFIG_HOME} AND NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
    set(_tallyhook_config_home "$ENV{XDG_CONFIG_HOME}")
  else()
    set(_tallyhook_config_home "$ENV{HOME}/.config")
  endif()
  set(CMAKE_INSTALL_PREFIX "${_tallyhook_config_home}/obs-studio/plugins"
      CACHE PATH "Install prefix: the user's OBS plug-in folder" FORCE)
endif()
