// Loads the module's locale before any test runs, as OBS does before it loads
// the module: en-US, or the language in TALLYHOOK_TEST_LOCALE (the fake host
// also knows its pseudo-locale, qps-ploc).

#include "host/obs-host.hpp"

#include <QByteArray>
#include <QtGlobal>

#include <obs-module.h>

namespace {

const bool loaded = [] {
	const QByteArray locale = qEnvironmentVariableIsSet("TALLYHOOK_TEST_LOCALE")
					  ? qgetenv("TALLYHOOK_TEST_LOCALE")
					  : QByteArray("en-US");
	obs_module_set_locale(locale.constData());
	return true;
}();

} // namespace
