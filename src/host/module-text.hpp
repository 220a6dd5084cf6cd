#pragma once

// Every word the user reads comes from the module's locale file (data/locale),
// which OBS loads in the user's language with en-US beneath it.

#include "host/obs-host.hpp"

#include <QString>

#include <obs-module.h>

namespace tallyhook {

// The text of a locale key; the key itself when the locale lacks it.
inline QString text(const char *key)
{
	return QString::fromUtf8(obs_module_text(key));
}

} // namespace tallyhook
