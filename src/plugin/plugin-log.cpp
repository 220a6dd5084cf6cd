#include "plugin-log.hpp"

#include <cstdarg>
#include <string>

namespace {
const char module_name[] = "tallyhook";
}

void plugin_log(int level, const char *format, ...)
{
	// Only the prefix is added here; the caller's placeholders are filled
	// once, by the host log.
	std::string prefixed;
	prefixed.reserve(sizeof(module_name) + 3 + (format ? std::char_traits<char>::length(format) : 0));
	prefixed.append("[").append(module_name).append("] ").append(format ? format : "");

	va_list args;
	va_start(args, format);
	blogva(level, prefixed.c_str(), args);
	va_end(args);
}
