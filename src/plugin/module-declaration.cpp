// What makes this library an OBS module: its pointer, its version and its
// locale, which OBS loads in the user's language with en-US beneath it.

#include "host/obs-host.hpp"

#include <obs-module.h>

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("tallyhook", "en-US")
