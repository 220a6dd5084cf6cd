#include "tests/fake-host/fake-host.hpp"
#include "tests/support/log-cause.hpp"
#include "dock/marker-dock.hpp"
#include "plugin/module-state.hpp"

#include <QCheckBox>
#include <QDockWidget>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <obs-module.h>

#include <memory>
#include <thread>

using namespace tallyhook;

extern "C" uint32_t obs_module_ver(void);

namespace {

const QJsonArray f9Binding{QJsonObject{{"key", "OBS_KEY_F9"}}};

QJsonObject readJson(const QString &path)
{
	QFile file(path);
	if (!file.open(QIODevice::ReadOnly))
		return {};
	return QJsonDocument::fromJson(file.readAll()).object();
}

void writeJson(const QString &path, const QJsonObject &object)
{
	QDir().mkpath(QFileInfo(path).absolutePath());
	QFile file(path);
	QVERIFY(file.open(QIODevice::WriteOnly));
	file.write(QJsonDocument(object).toJson());
}

} // namespace

class PluginModuleTest : public QObject {
	Q_OBJECT

	std::unique_ptr<QMainWindow> mainWindow;
	std::unique_ptr<QTemporaryDir> temp;

	QString configFolder() const { return temp->filePath("plugin_config/tallyhook"); }
	QString settingsPath() const { return configFolder() + "/settings.json"; }

	bool load()
	{
		fake::setMainWindow(mainWindow.get());
		return obs_module_load();
	}

private slots:
	void init()
	{
		fake::reset();
		temp = std::make_unique<QTemporaryDir>();
		fake::setConfigFolder(configFolder());
		fake::setProfileValue("Output", "Mode", "Simple");
		fake::setProfileValue("SimpleOutput", "FilePath", temp->path());
		mainWindow = std::make_unique<QMainWindow>();
	}

	void cleanup()
	{
		if (dock_instance)
			obs_module_unload();
		mainWindow.reset();
	}

	void noMainWindow()
	{
		fake::setMainWindow(nullptr);
		QVERIFY(!obs_module_load());
		QVERIFY(!dock_instance);
		QCOMPARE(fake::logLines().size(), 1);
		QCOMPARE(fake::logLines().first().level, LOG_ERROR);
		QCOMPARE(fake::logLines().first().text,
			 QString("[tallyhook] No main window, Zara Dudor needs the OBS user interface"));
		QVERIFY(fake::hotkeys().isEmpty());
	}

	void dockRefused()
	{
		fake::setRefuseDock(true);
		QVERIFY(!load());
		QVERIFY(!dock_instance);
		QCOMPARE(fake::logTexts(), QStringList{"[tallyhook] Could not add the Zara Dudor dock"});
		QCOMPARE(fake::logLines().first().level, LOG_ERROR);
		QVERIFY(fake::hotkeys().isEmpty());
		QCOMPARE(fake::eventCallbackCount(), 0);
		QCOMPARE(mainWindow->findChildren<MarkerDock *>().size(), 0);
		QCOMPARE(mainWindow->findChildren<QDockWidget *>().size(), 0);
	}

	void loadRegistersEverything()
	{
		obs_module_set_locale("en-US");
		fake::setLocaleText("Tallyhook.Hotkey.Start", "Start text");
		QVERIFY(load());
		obs_module_free_locale();
		QVERIFY(dock_instance);
		QCOMPARE(fake::logLines().last().level, LOG_INFO);
		QCOMPARE(fake::logLines().last().text,
			 QString("[tallyhook] plugin loaded successfully (version " TALLYHOOK_VERSION ")"));

		// Without a locale text the key itself is the title.
		QCOMPARE(fake::addedDocks().size(), 1);
		auto *dock = static_cast<QDockWidget *>(fake::addedDocks().first());
		QCOMPARE(dock->objectName(), QString("tally_hook_dock"));
		QCOMPARE(dock->windowTitle(), QString("Tallyhook.Dock"));
		QCOMPARE(dock->widget(), static_cast<QWidget *>(dock_instance));

		QCOMPARE(fake::hotkeys().size(), 3);
		QCOMPARE(fake::hotkeys().at(0).name, QString("tally_hook.start"));
		QCOMPARE(fake::hotkeys().at(0).description, QString("Start text"));
		QCOMPARE(fake::hotkeys().at(1).name, QString("tally_hook.end"));
		QCOMPARE(fake::hotkeys().at(1).description, QString("Tallyhook.Hotkey.End"));
		QCOMPARE(fake::hotkeys().at(2).name, QString("tally_hook.mark"));
		QCOMPARE(start_hotkey_id, obs_hotkey_id(0));
		QCOMPARE(mark_hotkey_id, obs_hotkey_id(2));
		QCOMPARE(fake::eventCallbackCount(), 1);
		QCOMPARE(fake::saveCallbackCount(), 1);
		QVERIFY(QString(obs_module_description()).startsWith("Dockable panel to mark clip-worthy moments"));
		QCOMPARE(obs_module_ver(), uint32_t(LIBOBS_API_VER));

		// This host has no obs-websocket: one line says so, and the panel
		// and its hotkeys are as before.
		obs_module_post_load();
		QCOMPARE(fake::logLines().last().level, LOG_INFO);
		QCOMPARE(fake::logTexts().last(),
			 QString("[tallyhook] obs-websocket is not loaded: no remote requests or events"));
		QVERIFY(dock_instance);
		QCOMPARE(fake::hotkeys().size(), 3);

		obs_module_unload();
		QVERIFY(!dock_instance);
		QCOMPARE(fake::logTexts().last(), QString("[tallyhook] plugin unloaded"));
		QCOMPARE(fake::eventCallbackCount(), 0);
		QCOMPARE(fake::saveCallbackCount(), 0);
		for (const fake::RegisteredHotkey &hotkey : fake::hotkeys())
			QVERIFY(!hotkey.registered);
		QCOMPARE(start_hotkey_id, obs_hotkey_id(OBS_INVALID_HOTKEY_ID));
		// The panel stays with the main window.
		QCOMPARE(mainWindow->findChildren<MarkerDock *>().size(), 1);
	}

	void locale()
	{
		const int before = fake::liveLocaleLookups();
		obs_module_set_locale("en-US");
		obs_module_set_locale("de-DE");
		QCOMPARE(fake::liveLocaleLookups(), before + 1);
		fake::setLocaleText("Tallyhook.Dock", "Clip Markers");
		QCOMPARE(QString(obs_module_text("Tallyhook.Dock")), QString("Clip Markers"));
		QCOMPARE(QString(obs_module_text("Missing.Key")), QString("Missing.Key"));
		obs_module_free_locale();
		QCOMPARE(fake::liveLocaleLookups(), before);
		QCOMPARE(QString(obs_module_text("Tallyhook.Dock")), QString("Tallyhook.Dock"));
	}

	void settingsLoaded_data()
	{
		QTest::addColumn<QJsonObject>("file");
		QTest::addColumn<bool>("custom");
		QTest::addColumn<QString>("folder");
		QTest::addColumn<bool>("timeOnSave");
		QTest::newRow("no file") << QJsonObject() << false << QString() << false;
		QTest::newRow("all set") << QJsonObject{{"use_custom_folder", true},
							{"custom_folder", QString::fromUtf8("/srv/Заметки")},
							{"time_on_save", true},
							{"hotkey_start", f9Binding}}
					 << true << QString::fromUtf8("/srv/Заметки") << true;
		QTest::newRow("custom flag without folder")
			<< QJsonObject{{"use_custom_folder", true}, {"custom_folder", ""}} << false << QString()
			<< false;
	}
	void settingsLoaded()
	{
		QFETCH(QJsonObject, file);
		QFETCH(bool, custom);
		QFETCH(QString, folder);
		QFETCH(bool, timeOnSave);
		if (!file.isEmpty())
			writeJson(settingsPath(), file);
		QVERIFY(load());
		QCOMPARE(dock_instance->controller().useCustomFolder(), custom);
		QCOMPARE(dock_instance->controller().customFolder(), folder);
		QCOMPARE(dock_instance->controller().timeOnSave(), timeOnSave);
		QCOMPARE(dock_instance->findChild<QCheckBox *>(QStringLiteral("timeOnSave"))->isChecked(), timeOnSave);
		QCOMPARE(fake::hotkeys().at(0).bindings, file.contains("hotkey_start") ? f9Binding : QJsonArray());
		QCOMPARE(fake::liveDataObjects(), 0);
	}

	void saveOnlyWhenSavingAndWithAPanel()
	{
		fake::emitFrontendSave(true); // nothing loaded: no panel
		QVERIFY(!QFile::exists(settingsPath()));
		QVERIFY(load());
		fake::emitFrontendSave(false);
		QVERIFY(!QFile::exists(settingsPath()));
		dock_instance->findChild<QCheckBox *>(QStringLiteral("timeOnSave"))->setChecked(true);
		fake::hotkeys()[1].bindings = f9Binding;
		fake::emitFrontendSave(true);
		const QJsonObject saved = readJson(settingsPath());
		QCOMPARE(saved.value("use_custom_folder"), QJsonValue(false));
		QCOMPARE(saved.value("custom_folder"), QJsonValue(""));
		QCOMPARE(saved.value("time_on_save"), QJsonValue(true));
		QCOMPARE(saved.value("hotkey_start"), QJsonValue(QJsonArray()));
		QCOMPARE(saved.value("hotkey_end"), QJsonValue(f9Binding));
		QVERIFY(saved.contains("hotkey_mark"));
		QCOMPARE(fake::liveDataObjects(), 0);
	}

	void unwritableSettingsAreLogged()
	{
		QVERIFY(load());
		QFile blocker(temp->filePath("plugin_config"));
		QVERIFY(blocker.open(QIODevice::WriteOnly));
		blocker.close();
		fake::emitFrontendSave(true);
		QCOMPARE(fake::logLines().last().level, LOG_WARNING);
		const QString line = fake::logLines().last().text;
		QVERIFY2(!logCause(line, "[tallyhook] Could not save settings to " + settingsPath()).isEmpty(),
			 qPrintable(line));
	}

	void exitSavesFirstThenEndsThenUnregisters()
	{
		QVERIFY(load());
		fake::hotkeys()[0].bindings = f9Binding;
		obs_output_t *output = fake::createOutput(temp->filePath("rec.mkv"));
		fake::setRecordingOutput(output);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
		dock_instance->controller().addMark(0, "x");
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_EXIT);

		QCOMPARE(readJson(settingsPath()).value("hotkey_start"), QJsonValue(f9Binding));
		QVERIFY(dock_instance->controller().session().endLine.startsWith("OBS closed at"));
		QCOMPARE(start_hotkey_id, obs_hotkey_id(OBS_INVALID_HOTKEY_ID));
		QCOMPARE(fake::outputRefs(output), 1);
		obs_module_unload();
		fake::destroyOutput(output);
	}

	void hotkeyPressesReachThePanelOnTheUiThread()
	{
		QVERIFY(load());
		obs_output_t *output = fake::createOutput(temp->filePath("rec.mkv"));
		fake::setRecordingOutput(output);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
		MarkerSession *session = &dock_instance->controller();

		fake::pressHotkey(start_hotkey_id, false); // release: nothing
		QCoreApplication::processEvents();
		QVERIFY(session->session().markers.isEmpty());

		// A press from another thread, as the websocket does it.
		std::thread worker([] { fake::pressHotkey(start_hotkey_id, true); });
		worker.join();
		QVERIFY(session->session().markers.isEmpty()); // queued, not run yet
		QCoreApplication::processEvents();
		QCOMPARE(session->session().markers.size(), 1);
		QVERIFY(session->session().openClip());

		fake::pressHotkey(mark_hotkey_id, true);
		fake::pressHotkey(end_hotkey_id, true);
		QCoreApplication::processEvents();
		QCOMPARE(session->session().markers.size(), 2);
		QVERIFY(!session->session().openClip());
		QCOMPARE(session->session().markers.last().type, MarkerType::Mark);

		// A press queued just before unload does nothing.
		fake::pressHotkey(mark_hotkey_id, true);
		obs_module_unload();
		QCoreApplication::processEvents();
		QCOMPARE(session->session().markers.size(), 2);
		session->detachRecordingOutput();
		fake::destroyOutput(output);
	}

	// A press is timed on the thread that saw it, not when the UI thread
	// gets to it; a press from before a split is timed anew.
	void hotkeyPressCarriesItsTime()
	{
		QVERIFY(load());
		obs_output_t *output = fake::createOutput(temp->filePath("rec.mkv"));
		fake::setOutputFrameRate(output, 30.0);
		fake::setRecordingOutput(output);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
		MarkerSession *session = &dock_instance->controller();

		fake::setTotalFrames(output, 10 * 30);
		std::thread worker([] { fake::pressHotkey(mark_hotkey_id, true); });
		worker.join();
		fake::setTotalFrames(output, 25 * 30); // the UI thread was busy meanwhile
		QCoreApplication::processEvents();
		QCOMPARE(session->session().markers.size(), 1);
		QCOMPARE(session->session().markers.last().start.ms, qint64(10000));
		QCOMPARE(session->session().markers.last().start.quality, TimeQuality::Exact);

		fake::pressHotkey(mark_hotkey_id, true);
		session->splitRecordingFile(temp->filePath("rec2.mkv"), 25 * 30);
		fake::setTotalFrames(output, 27 * 30);
		QCoreApplication::processEvents();
		QCOMPARE(session->session().recordingPath, temp->filePath("rec2.mkv"));
		QCOMPARE(session->session().markers.size(), 1);
		QCOMPARE(session->session().markers.last().start.ms, qint64(2000));

		obs_module_unload();
		session->detachRecordingOutput();
		fake::destroyOutput(output);
	}
};

QTEST_MAIN(PluginModuleTest)
#include "test-plugin-module.moc"
