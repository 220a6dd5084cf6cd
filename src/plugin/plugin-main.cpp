#include "clips/clip-files-job.hpp"
#include "dock/marker-dock.hpp"
#include "host/module-text.hpp"
#include "host/plugin-log.hpp"
#include "live-clips/live-clips.hpp"
#include "plugin/hotkeys.hpp"
#include "plugin/remote-control.hpp"
#include "pictures/picture-loader.hpp"
#include "plugin/settings-file.hpp"
#include "session/marker-session.hpp"

#include <QMainWindow>
#include <QPointer>

#include <obs-frontend-api.h>
#include <obs-module.h>
#include <obs.hpp>

#if LIBOBS_API_MAJOR_VER < 30
#include <QDockWidget>
#endif

// The panel's name in the log, which is English whatever the user's language.
#define PANEL_NAME "Zara Dudor"

namespace tallyhook {

namespace {

const char dock_id[] = "tally_hook_dock";

// Everything the module makes at load and lets go at unload. The session
// outlives all that uses it: the hotkeys, the remote requests and the panel.
// The pictures of the markers are kept beside the module's settings, never
// beside the recording.
QString pictures_folder()
{
	BPtr<char> folder = obs_module_get_config_path(obs_current_module(), "pictures");
	return folder ? QString::fromUtf8(folder.Get()) : QString();
}

struct Module {
	MarkerSession session;
	// Clip files cut while the recording or the stream goes on.
	LiveClips liveClips{session};
	Hotkeys hotkeys{session};
	RemoteControl remote{session, liveClips};
	// Clip files being cut, on a thread of its own.
	ClipFilesJob clipFiles;
	// The pictures of the markers, made on a thread of its own.
	PictureLoader pictures{pictures_folder()};
	// Belongs to the main window, which may destroy it first.
	QPointer<MarkerDock> panel;
};

// Read and written on the UI thread only: by the entry points, which OBS
// calls there. The host's callbacks get the module as their data.
Module *module_instance = nullptr;

void on_frontend_event(enum obs_frontend_event event, void *data)
{
	Module &module = *static_cast<Module *>(data);
	if (event != OBS_FRONTEND_EVENT_EXIT) {
		module.session.handleFrontendEvent(event);
		module.liveClips.handleFrontendEvent(event);
		return;
	}
	// Saved first, while the hotkeys are still registered.
	save_settings(module.session, module.hotkeys);
	module.session.handleFrontendEvent(event);
	// The end line and everything before it reach the disk before OBS goes,
	// unless the disk hangs: then OBS is not held up past the bound.
	if (!module.session.flushNotes(MarkerSession::notesWaitMs))
		tallyhook_log(LOG_WARNING, "Notes file still being written at exit after %d ms: %s",
			      MarkerSession::notesWaitMs, module.session.session().notesPath.toUtf8().constData());
	module.remote.stop();
	module.hotkeys.unregisterAll();
	// A cut still running stops at its next packet and leaves no partial
	// file; unload waits for it.
	module.clipFiles.cancel();
	module.liveClips.stop();
}

void on_frontend_save(obs_data_t *, bool saving, void *data)
{
	const Module &module = *static_cast<const Module *>(data);
	if (saving)
		save_settings(module.session, module.hotkeys);
}

bool add_dock(MarkerDock *panel, QWidget *mainWindow)
{
	const QString title = text("Tallyhook.Dock");
#if LIBOBS_API_MAJOR_VER >= 30
	(void)mainWindow;
	return obs_frontend_add_dock_by_id(dock_id, title.toUtf8().constData(), panel);
#else
	// OBS 29 takes a QDockWidget; it then belongs to the main window.
	auto *dock = new QDockWidget(mainWindow);
	dock->setObjectName(QString::fromLatin1(dock_id));
	dock->setWindowTitle(title);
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
	return obs_module_text("Tallyhook.Description");
}

bool obs_module_load(void)
{
	auto *mainWindow = static_cast<QWidget *>(obs_frontend_get_main_window());
	if (!mainWindow) {
		tallyhook_log(LOG_ERROR, "No main window, " PANEL_NAME " needs the OBS user interface");
		return false;
	}

	module_instance = new Module;
	Module &module = *module_instance;
	module.pictures.setLog(
		[](const QString &line) { tallyhook_log(LOG_WARNING, "%s", line.toUtf8().constData()); });
	// The pictures know which recording OBS is still writing.
	const auto followRecording = [&module] {
		const Session &now = module.session.session();
		const bool writing = now.active && now.kind == SessionKind::Recording;
		module.pictures.setRecordingBeingWritten(writing ? now.recordingPath : QString());
	};
	QObject::connect(&module.session, &MarkerSession::sessionStarted, &module.pictures, followRecording);
	QObject::connect(&module.session, &MarkerSession::sessionEnded, &module.pictures, followRecording);
	module.hotkeys.registerAll();
	load_settings(module.session, module.hotkeys);
	obs_frontend_add_event_callback(on_frontend_event, &module);
	obs_frontend_add_save_callback(on_frontend_save, &module);

	// Without the panel the hotkeys, the remote requests and the notes file
	// still work.
	auto *panel = new MarkerDock(module.session, module.clipFiles, module.liveClips, mainWindow);
	panel->setPictures(&module.pictures);
	if (add_dock(panel, mainWindow)) {
		module.panel = panel;
	} else {
		tallyhook_log(LOG_ERROR, "Could not add the " PANEL_NAME " dock");
		delete panel;
	}

	tallyhook_log(LOG_INFO, "plugin loaded successfully (version %s)", TALLYHOOK_VERSION);
	return true;
}

// obs-websocket is found only once every module is loaded.
void obs_module_post_load(void)
{
	if (module_instance)
		module_instance->remote.start();
}

void obs_module_unload(void)
{
	if (module_instance) {
		obs_frontend_remove_event_callback(on_frontend_event, module_instance);
		obs_frontend_remove_save_callback(on_frontend_save, module_instance);
		// The panel shows the session: it does not outlive it.
		delete module_instance->panel;
		delete module_instance;
		module_instance = nullptr;
	}
	tallyhook_log(LOG_INFO, "plugin unloaded");
}
