#include <obs-module.h>

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("tallyhook", "en-US")

MODULE_EXPORT const char *obs_module_description(void)
{
	return "Dockable panel to mark clip-worthy moments during long recordings and save them to a time notes file.";
}

bool obs_module_load(void)
{
	return true;
}
