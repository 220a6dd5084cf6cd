#pragma once

#include <util/base.h>

#include <cstdarg>

// Every log line of the plug-in goes through tallyhook_log, as "[tallyhook]
// message". The prefix is joined to the format literal at compile time, and
// the call goes through a function that the compiler checks like printf:
// libobs drops that check from blog itself.
__attribute__((format(printf, 2, 3))) inline void tallyhook_log_checked(int level, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	blogva(level, format, args);
	va_end(args);
}

#define tallyhook_log(level, format, ...) tallyhook_log_checked(level, "[tallyhook] " format, ##__VA_ARGS__)
