#pragma once

#include <util/base.h>

// Every log line of the plug-in goes through here, as "[tallyhook] message".
void plugin_log(int level, const char *format, ...);
