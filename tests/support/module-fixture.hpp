#pragma once

// Shared set-up of the tests of the module as OBS loads it: a fake host in
// Simple output mode whose config folder and recording (rec.mkv at 30 fps)
// are in a temporary folder, OBS's main window, and the module loaded into it
// (unloaded again at the end of each test). A test class derives from it
// after QObject and calls setUpModule() from init() and tearDownModule()
// from cleanup().

#include "tests/fake-host/fake-host.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QTemporaryDir>

#include <obs-module.h>

#include <atomic>
#include <memory>
#include <thread>

namespace tallyhook {

class ModuleFixture {
protected:
	std::unique_ptr<QMainWindow> mainWindow;
	std::unique_ptr<QTemporaryDir> temp;
	obs_output_t *output = nullptr;
	bool loaded = false;

	QString configFolder() const { return temp->filePath("plugin_config/tallyhook"); }
	QString settingsPath() const { return configFolder() + "/settings.json"; }

	void setUpModule()
	{
		fake::reset();
		obs_module_set_locale("en-US");
		temp = std::make_unique<QTemporaryDir>();
		fake::setConfigFolder(configFolder());
		fake::setProfileValue("Output", "Mode", "Simple");
		fake::setProfileValue("SimpleOutput", "FilePath", temp->path());
		output = fake::createOutput(temp->filePath("rec.mkv"));
		fake::setOutputFrameRate(output, 30.0);
		fake::setRecordingOutput(output);
		mainWindow = std::make_unique<QMainWindow>();
	}

	void tearDownModule()
	{
		if (loaded)
			unload();
		mainWindow.reset();
		fake::destroyOutput(output);
	}

	// OBS loading the module into its main window; whether it loaded.
	bool load()
	{
		fake::setMainWindow(mainWindow.get());
		loaded = obs_module_load();
		return loaded;
	}

	void unload()
	{
		obs_module_unload();
		loaded = false;
	}
};

// A vendor request from a worker thread, as obs-websocket sends it, while
// this thread serves the UI; its answer (empty after 10 s without one).
inline QJsonObject fromWorker(const QString &type, const QJsonObject &data)
{
	QJsonObject answer;
	std::atomic<bool> done{false};
	std::thread worker([&] {
		answer = fake::callVendorRequest(type, data);
		done = true;
	});
	QDeadlineTimer deadline(10000);
	while (!done && !deadline.hasExpired())
		QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
	worker.join();
	return answer;
}

// The registered hotkey of that name; OBS's ids are the fake's places.
inline obs_hotkey_id hotkeyId(const QString &name)
{
	const QList<fake::RegisteredHotkey> &hotkeys = fake::hotkeys();
	for (int i = 0; i < hotkeys.size(); ++i) {
		if (hotkeys.at(i).name == name && hotkeys.at(i).registered)
			return obs_hotkey_id(i);
	}
	return OBS_INVALID_HOTKEY_ID;
}

// A JSON file's object (empty when it cannot be read).
inline QJsonObject readJson(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

} // namespace tallyhook
