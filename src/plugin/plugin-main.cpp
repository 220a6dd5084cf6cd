#include "dock/marker-dock.hpp"
#include "plugin/module-state.hpp"
#include "host/plugin-log.hpp"
#include "plugin/remote-control.hpp"

#include <QMainWindow>

#include <obs-frontend-api.h>
#include <obs-module.h>

#if LIBOBS_API_MAJOR_VER < 30
#include <QDockWidget>
#endif

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("tallyhook", "en-US")

namespace tallyhook {

MarkerDock *dock_instance = nullptr;

namespace {

const char dock_id[] = "tally_hook_dock";

void on_frontend_event(enum obs_frontend_event event, void *)
{
	if (!dock_instance)
		return;
	if (event == OBS_FRONTEND_EVENT_EXIT) {
		// Saved first, while the hotkeys are still registered.
		save_plugin_settings();
		dock_instance->controller().handleFrontendEvent(event);
		remote_control_stop();
		unregister_hotkeys();
		return;
	}
	dock_instance->controller().handleFrontendEvent(event);
}

void on_frontend_save(obs_data_t *, bool saving, void *)
{
	if (saving)
		save_plugin_settings();
}

bool add_dock(MarkerDock *panel, QWidget *mainWindow)
{
#if LIBOBS_API_MAJOR_VER >= 30
	(void)mainWindow;
	return obs_frontend_add_dock_by_id(dock_id, obs_module_text("Tallyhook.Dock"), panel);
#else
	// OBS 29 takes a QDockWidget; it then belongs to the main window.
	auto *dock = new QDockWidget(mainWindow);
	dock->setObjectName(QString::fromLatin1(dock_id));
	dock->setWindowTitle(QString::fromUtf8(obs_module_text("Tallyhook.Dock")));
	dock->setWidget(panel);
	dock->setFloating(true);
	dock->hide();
	if (obs_frontend_add_dock(dock))
		return true;
	panel->setParent(mainWindow);
	delete dock;
	return false;
#endif
}

} // namespace
} // namespace tallyhook

using namespace tallyhook;

MODULE_EXPORT const char *obs_module_description(void)
{
	return "Dockable panel to mark clip-worthy moments during long recordings and save them to a time notes file.";
}

bool obs_module_load(void)
{
	auto *mainWindow = static_cast<QWidget *>(obs_frontend_get_main_window());
	if (!mainWindow) {
		tallyhook_log(LOG_ERROR, "No main window, Zara Dudor needs the OBS user interface");
		return false;
	}

	dock_instance = new MarkerDock(mainWindow);
	if (!add_dock(dock_instance, mainWindow)) {
		tallyhook_log(LOG_ERROR, "Could not add the Zara Dudor dock");
		delete dock_instance;
		dock_instance = nullptr;
		return false;
	}

	register_hotkeys();
	load_plugin_settings();
	obs_frontend_add_event_callback(on_frontend_event, nullptr);
	obs_frontend_add_save_callback(on_frontend_save, nullptr);
	tallyhook_log(LOG_INFO, "plugin loaded successfully (version %s)", TALLYHOOK_VERSION);
	return true;
}

// obs-websocket is found only once every module is loaded.
void obs_module_post_load(void)
{
	remote_control_start(dock_instance ? &dock_instance->controller() : nullptr);
}

void obs_module_unload(void)
{
	obs_frontend_remove_event_callback(on_frontend_event, nullptr);
	obs_frontend_remove_save_callback(on_frontend_save, nullptr);
	unregister_hotkeys();
	dock_instance = nullptr;
	tallyhook_log(LOG_INFO, "plugin unloaded");
}
