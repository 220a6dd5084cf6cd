// The module as OBS loads it, seen only from outside: the host's callbacks,
// the hotkeys, obs-websocket's requests, the settings file and the notes
// files on disk.

#include "dock/marker-dock.hpp"
#include "dock/picture-preview.hpp"
#include "tests/clips/recording-maker.hpp"
#include "tests/fake-host/fake-host.hpp"
#include "tests/support/log-cause.hpp"
#include "tests/support/module-fixture.hpp"

#include <QCheckBox>
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QtTest>

#include <obs-module.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace tallyhook;

extern "C" uint32_t obs_module_ver(void);

namespace {

const QJsonArray f9Binding{QJsonObject{{"key", "OBS_KEY_F9"}}};

void writeJson(const QString &path, const QJsonObject &object)
{
	QDir().mkpath(QFileInfo(path).absolutePath());
	QFile file(path);
	QVERIFY(file.open(QIODevice::WriteOnly));
	file.write(QJsonDocument(object).toJson());
}

QString readText(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class PluginModuleTest : public QObject, ModuleFixture {
	Q_OBJECT

	MarkerDock *panel() const { return mainWindow->findChild<MarkerDock *>(); }
	int listRows() const
	{
		const auto *list = panel()->findChild<QAbstractItemView *>(QStringLiteral("markers"));
		return list->model()->rowCount();
	}

	// A recording of the given file, started as OBS tells it.
	void startRecording(const QString &name)
	{
		fake::setOutputPath(output, temp->filePath(name));
		fake::setTotalFrames(output, 0);
		fake::setRecordingActive(true);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
	}

	void setSeconds(double seconds) { fake::setTotalFrames(output, int(seconds * 30.0 + 0.5)); }

	// OBS's exit: the module saves, ends the session and waits for its notes.
	void exitObs()
	{
		fake::setRecordingActive(false);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_EXIT);
	}

private slots:
	void init() { setUpModule(); }
	void cleanup() { tearDownModule(); }

	void noMainWindow()
	{
		fake::setMainWindow(nullptr);
		QVERIFY(!obs_module_load());
		QCOMPARE(fake::logLines().size(), 1);
		QCOMPARE(fake::logLines().first().level, LOG_ERROR);
		QCOMPARE(fake::logLines().first().text,
			 QString("[tallyhook] No main window, Zara Dudor needs the OBS user interface"));
		QVERIFY(fake::hotkeys().isEmpty());
		QCOMPARE(fake::eventCallbackCount(), 0);
	}

	// Without the panel the module still marks: hotkeys, remote requests and
	// the notes file work as with it.
	void dockRefusedTheRestStillWorks()
	{
		fake::setRefuseDock(true);
		fake::setWebSocket(true);
		QVERIFY(load());
		QVERIFY(fake::logTexts().contains("[tallyhook] Could not add the Zara Dudor dock"));
		QCOMPARE(mainWindow->findChildren<MarkerDock *>().size(), 0);
		QCOMPARE(mainWindow->findChildren<QDockWidget *>().size(), 0);
		QCOMPARE(fake::hotkeys().size(), 3);
		QCOMPARE(fake::eventCallbackCount(), 1);
		obs_module_post_load();
		QCOMPARE(fake::vendorRequestTypes(),
			 (QStringList{"AddMarker", "CutClip", "GetNotesText", "GetQuickNotes", "GetSession"}));

		startRecording("game.mkv");
		setSeconds(10);
		fake::pressHotkey(hotkeyId("tally_hook.mark"), true);
		QCoreApplication::processEvents();
		setSeconds(20);
		// A request waits for the UI thread, so it comes from a worker, as
		// obs-websocket sends it.
		QJsonObject answer;
		std::thread worker([&answer] {
			answer = fake::callVendorRequest("AddMarker", {{"type", "mark"}, {"note", "from chat"}});
		});
		QTRY_VERIFY_WITH_TIMEOUT(!answer.isEmpty(), 10000);
		worker.join();
		QCOMPARE(answer.value("ok").toBool(), true);
		QCOMPARE(answer.value("label").toString(), QString("Mark 2"));

		setSeconds(30);
		exitObs();
		const QString notes = readText(temp->filePath("game time notes.txt"));
		QVERIFY2(notes.contains("Mark 1\r\n  AT      00:00:10   (no note)\r\n"), qPrintable(notes));
		QVERIFY2(notes.contains("Mark 2\r\n  AT      00:00:20   from chat\r\n"), qPrintable(notes));
		QVERIFY2(notes.endsWith("OBS closed at 00:00:30\r\n"), qPrintable(notes));
	}

	// START with a note at 0:10, a MARK hotkey at 0:20, END at 0:30 and an
	// END without an open clip: the requests' answers.
	QList<QJsonObject> markRemotely()
	{
		fake::setWebSocket(true);
		if (!load())
			return {};
		obs_module_post_load();
		startRecording("game.mkv");
		setSeconds(10);
		// Each step waits for its event, so that the order is that of the steps.
		const auto heard = [](int events) {
			QDeadlineTimer deadline(10000);
			while (fake::vendorEvents().size() < events && !deadline.hasExpired())
				QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
		};
		QList<QJsonObject> answers;
		answers << fromWorker("AddMarker", {{"type", "start"}, {"note", "intro"}});
		heard(1);
		setSeconds(20);
		fake::pressHotkey(hotkeyId("tally_hook.mark"), true);
		heard(2);
		setSeconds(30);
		answers << fromWorker("AddMarker", {{"type", "end"}});
		heard(3);
		answers << fromWorker("AddMarker", {{"type", "end"}});
		heard(4);
		return answers;
	}

	// A request's answer leaves before the events of its change (an event
	// first would hold the answer back in the client's socket).
	void remoteAnswersLeaveBeforeTheirEvents()
	{
		const QList<QJsonObject> answers = markRemotely();
		QCOMPARE(answers.size(), 3);
		for (const QJsonObject &answer : answers)
			QCOMPARE(answer.value("ok").toBool(), true);
		QCOMPARE(fake::vendorEvents().size(), 4);
		QCOMPARE(fake::vendorWire(),
			 (QStringList{"answer AddMarker", "event MarkerAdded", "event MarkerAdded", "answer AddMarker",
				      "event MarkerChanged", "answer AddMarker", "event MarkerAdded"}));
		exitObs();
	}

	// Unknown and open times carry "ms": -1 in answers, events and
	// GetSession, through obs_data, which drops a null.
	void remoteUnknownTimesAreMinusOne()
	{
		const QList<QJsonObject> answers = markRemotely();
		QCOMPARE(answers.size(), 3);
		const QJsonObject started = answers.at(0)["marker"].toObject();
		QCOMPARE(started["start"]["ms"].toInt(), 10000);
		QCOMPARE(started["end"]["ms"].toInt(0), -1);
		QCOMPARE(started["end"]["quality"].toString(), QString("open"));
		QCOMPARE(answers.at(1)["marker"]["end"]["ms"].toInt(), 30000);
		// An END without an open clip: the start is not known.
		const QJsonObject unstarted = answers.at(2)["marker"].toObject();
		QCOMPARE(unstarted["start"]["ms"].toInt(0), -1);
		QCOMPARE(unstarted["start"]["quality"].toString(), QString("unknown"));

		QCOMPARE(fake::vendorEvents().size(), 4);
		const QJsonObject added = fake::vendorEvents().first().data;
		const QJsonObject addedUnstarted = fake::vendorEvents().last().data;
		QCOMPARE(added["end"]["ms"].toInt(0), -1);
		QCOMPARE(addedUnstarted["start"]["ms"].toInt(0), -1);

		const QJsonArray markers = fromWorker("GetSession", {})["markers"].toArray();
		QCOMPARE(markers.size(), 3);
		QCOMPARE(markers.last()["label"].toString(), QString("Clip 2"));
		QCOMPARE(markers.last()["start"]["ms"].toInt(0), -1);
		exitObs();
	}

	// Events of the given type heard so far.
	static QList<QJsonObject> eventsOf(const QString &type)
	{
		QList<QJsonObject> found;
		for (const fake::VendorEvent &event : fake::vendorEvents()) {
			if (event.type == type)
				found.append(event.data);
		}
		return found;
	}

	// A recording (12 s, written whole after the presses) with Clip 1 from 2 to
	// 5 s, Mark 1 at 6 s and Clip 2 open from 8 s, marked by hotkeys.
	bool recordClipsByHotkey(const QString &name)
	{
		fake::setWebSocket(true);
		if (!load())
			return false;
		obs_module_post_load();
		startRecording(name);
		const QList<std::pair<double, const char *>> presses{{2, "tally_hook.start"},
								     {5, "tally_hook.end"},
								     {6, "tally_hook.mark"},
								     {8, "tally_hook.start"}};
		for (const auto &press : presses) {
			setSeconds(press.first);
			fake::pressHotkey(hotkeyId(press.second), true);
			QCoreApplication::processEvents();
		}
		// What OBS has written by now: more than at the last END.
		return makeRecording(temp->filePath(name), 12).isEmpty();
	}

	void cutClipAnswers_data()
	{
		QTest::addColumn<QJsonObject>("request");
		QTest::addColumn<QString>("field");
		QTest::addColumn<QString>("error");
		QTest::newRow("nothing named") << QJsonObject() << "label"
					       << "label or id is missing";
		QTest::newRow("label not a string") << QJsonObject{{"label", 3}} << "label"
						    << "label must be a string";
		QTest::newRow("id not a number") << QJsonObject{{"id", "1"}} << "id"
						 << "id must be a marker's id";
		QTest::newRow("id not whole") << QJsonObject{{"id", 1.5}} << "id"
					      << "id must be a marker's id";
		QTest::newRow("both") << QJsonObject{{"label", "Clip 1"}, {"id", 1}} << "id"
				      << "not both";
		QTest::newRow("unknown label") << QJsonObject{{"label", "Clip 9"}} << "label"
					       << "No marker is labelled \"Clip 9\"";
		QTest::newRow("unknown id") << QJsonObject{{"id", 99}} << "id"
					    << "No marker has the id 99";
		QTest::newRow("a mark") << QJsonObject{{"label", "Mark 1"}} << "label"
					<< "Mark 1 is a mark, not a clip";
		QTest::newRow("an open clip") << QJsonObject{{"label", "clip 2"}} << "label"
					      << "Clip 2 is still open";
		QTest::newRow("queued by label") << QJsonObject{{"label", "Clip 1"}} << ""
						 << "";
		QTest::newRow("queued by id") << QJsonObject{{"id", 1}} << ""
					      << "";
	}
	// CutClip answers at once; a queued cut is followed by ClipFileWritten
	// with the file's path, after the answer.
	void cutClipAnswers()
	{
		QFETCH(QJsonObject, request);
		QFETCH(QString, field);
		QFETCH(QString, error);
		QVERIFY(recordClipsByHotkey("game.mkv"));
		const QJsonObject answer = fromWorker("CutClip", request);
		if (!error.isEmpty()) {
			QCOMPARE(answer.value("ok"), QJsonValue(false));
			QCOMPARE(answer.value("field").toString(), field);
			QVERIFY2(answer.value("error").toString().contains(error),
				 qPrintable(answer.value("error").toString()));
			QTest::qWait(200);
			QCOMPARE(eventsOf("ClipFileWritten").size() + eventsOf("ClipFileFailed").size(), 0);
			exitObs();
			return;
		}
		QCOMPARE(answer.value("ok"), QJsonValue(true));
		QCOMPARE(answer.value("queued"), QJsonValue(true));
		QCOMPARE(answer.value("label").toString(), QString("Clip 1"));
		QCOMPARE(answer.value("id").toInt(), 1);
		QVERIFY(!answer.contains("reason"));
		QTRY_COMPARE_WITH_TIMEOUT(eventsOf("ClipFileWritten").size(), 1, 30000);
		const QJsonObject written = eventsOf("ClipFileWritten").first();
		QCOMPARE(written.value("id").toInt(), 1);
		QCOMPARE(written.value("label").toString(), QString("Clip 1"));
		QCOMPARE(written.value("path").toString(), temp->filePath("game clips/game Clip 1.mkv"));
		QVERIFY(QFileInfo(written.value("path").toString()).size() > 0);
		const QStringList wire = fake::vendorWire();
		QVERIFY2(wire.indexOf("answer CutClip") < wire.indexOf("event ClipFileWritten"),
			 qPrintable(wire.join(", ")));
		exitObs();
	}

	// A plain mp4 waits for the stop (queued, with the reason); a clip whose
	// recording is gone fails, with the reason in ClipFileFailed.
	void cutClipWaitsOrFails()
	{
		fake::setProfileValue("SimpleOutput", "RecFormat2", "mp4");
		QVERIFY(recordClipsByHotkey("game.mp4"));
		const QJsonObject answer = fromWorker("CutClip", {{"label", "Clip 1"}});
		QCOMPARE(answer.value("ok"), QJsonValue(true));
		QCOMPARE(answer.value("queued"), QJsonValue(true));
		QVERIFY2(answer.value("reason").toString().contains("gets its index only when it stops"),
			 qPrintable(answer.value("reason").toString()));
		QTest::qWait(300);
		QCOMPARE(eventsOf("ClipFileWritten").size(), 0);
		setSeconds(12);
		fake::setRecordingActive(false);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QTRY_COMPARE_WITH_TIMEOUT(eventsOf("ClipFileWritten").size(), 1, 30000);
		QCOMPARE(eventsOf("ClipFileWritten").first().value("path").toString(),
			 temp->filePath("game clips/game Clip 1.mp4"));

		QVERIFY(QFile::remove(temp->filePath("game.mp4")));
		QCOMPARE(fromWorker("CutClip", {{"label", "Clip 1"}}).value("queued"), QJsonValue(true));
		QTRY_COMPARE_WITH_TIMEOUT(eventsOf("ClipFileFailed").size(), 1, 30000);
		const QJsonObject failed = eventsOf("ClipFileFailed").first();
		QCOMPARE(failed.value("id").toInt(), 1);
		QCOMPARE(failed.value("label").toString(), QString("Clip 1"));
		QVERIFY2(failed.value("reason").toString().contains(temp->filePath("game.mp4")),
			 qPrintable(failed.value("reason").toString()));
		exitObs();
	}

	// Only streaming: without the replay buffer there is nothing to cut from
	// (refused, and told as ClipFileFailed); with it, the cut is queued and
	// the replay buffer saved, never started.
	void cutClipWhileOnlyStreaming()
	{
		fake::setWebSocket(true);
		QVERIFY(load());
		obs_module_post_load();
		fake::setStreamingActive(true);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		fake::pressHotkey(hotkeyId("tally_hook.start"), true);
		QCoreApplication::processEvents();
		QTest::qWait(50);
		fake::pressHotkey(hotkeyId("tally_hook.end"), true);
		QCoreApplication::processEvents();

		const QJsonObject refused = fromWorker("CutClip", {{"label", "Clip 1"}});
		QCOMPARE(refused.value("ok"), QJsonValue(false));
		QCOMPARE(refused.value("field").toString(), QString());
		QVERIFY2(refused.value("error").toString().startsWith(
				 "Nothing is recorded and the replay buffer is off"),
			 qPrintable(refused.value("error").toString()));
		QTRY_COMPARE(eventsOf("ClipFileFailed").size(), 1);
		QCOMPARE(eventsOf("ClipFileFailed").first().value("label").toString(), QString("Clip 1"));
		QCOMPARE(fake::replayBufferSaves(), 0);

		fake::setReplayBufferActive(true);
		const QJsonObject queued = fromWorker("CutClip", {{"id", 1}});
		QCOMPARE(queued.value("ok"), QJsonValue(true));
		QCOMPARE(queued.value("queued"), QJsonValue(true));
		QCOMPARE(fake::replayBufferSaves(), 1);
		exitObs();
	}

	void loadRegistersEverything()
	{
		fake::setLocaleText("Tallyhook.Hotkey.Start", "Start of %1");
		QVERIFY(load());
		QCOMPARE(fake::logLines().last().level, LOG_INFO);
		QCOMPARE(fake::logLines().last().text,
			 QString("[tallyhook] plugin loaded successfully (version " TALLYHOOK_VERSION ")"));

		QCOMPARE(fake::addedDocks().size(), 1);
		auto *dock = static_cast<QDockWidget *>(fake::addedDocks().first());
		QCOMPARE(dock->objectName(), QString("tally_hook_dock"));
		QCOMPARE(dock->windowTitle(), QString("Zara Dudor"));
		QCOMPARE(dock->widget(), static_cast<QWidget *>(panel()));

		// The hotkeys are named after the panel, in the user's language.
		QCOMPARE(fake::hotkeys().size(), 3);
		QCOMPARE(fake::hotkeys().at(0).name, QString("tally_hook.start"));
		QCOMPARE(fake::hotkeys().at(0).description, QString("Start of Zara Dudor"));
		QCOMPARE(fake::hotkeys().at(1).name, QString("tally_hook.end"));
		QCOMPARE(fake::hotkeys().at(1).description, QString("Zara Dudor: END (the moment is over)"));
		QCOMPARE(fake::hotkeys().at(2).name, QString("tally_hook.mark"));
		QCOMPARE(fake::eventCallbackCount(), 1);
		QCOMPARE(fake::saveCallbackCount(), 1);
		QCOMPARE(QString(obs_module_description()),
			 QString("Dockable panel to mark clip-worthy moments during long recordings and save them to a "
				 "time notes file."));
		QCOMPARE(obs_module_ver(), uint32_t(LIBOBS_API_VER));

		// This host has no obs-websocket: one line says so, and the panel
		// and its hotkeys are as before.
		obs_module_post_load();
		QCOMPARE(fake::logLines().last().level, LOG_INFO);
		QCOMPARE(fake::logTexts().last(),
			 QString("[tallyhook] obs-websocket is not loaded: no remote requests or events"));
		QVERIFY(panel());
		QCOMPARE(fake::hotkeys().size(), 3);

		unload();
		QCOMPARE(fake::logTexts().last(), QString("[tallyhook] plugin unloaded"));
		QCOMPARE(fake::eventCallbackCount(), 0);
		QCOMPARE(fake::saveCallbackCount(), 0);
		for (const fake::RegisteredHotkey &hotkey : fake::hotkeys())
			QVERIFY(!hotkey.registered);
		// The panel shows the session, which the module let go: it went too.
		QCOMPARE(mainWindow->findChildren<MarkerDock *>().size(), 0);
	}

	void locale()
	{
		const int before = fake::liveLocaleLookups();
		obs_module_set_locale("de-DE");
		QCOMPARE(fake::liveLocaleLookups(), before);
		fake::setLocaleText("Tallyhook.Dock", "Clip Markers");
		QCOMPARE(QString(obs_module_text("Tallyhook.Dock")), QString("Clip Markers"));
		QCOMPARE(QString(obs_module_text("Missing.Key")), QString("Missing.Key"));
		obs_module_free_locale();
		QCOMPARE(fake::liveLocaleLookups(), before - 1);
		QCOMPARE(QString(obs_module_text("Tallyhook.Dock")), QString("Tallyhook.Dock"));
	}

	void settingsLoaded_data()
	{
		QTest::addColumn<QJsonObject>("file");
		QTest::addColumn<bool>("custom");
		QTest::addColumn<QString>("folder");
		QTest::addColumn<bool>("timeOnSave");
		QTest::addColumn<bool>("cutAtEnd");
		QTest::newRow("no file") << QJsonObject() << false << QString() << false << false;
		QTest::newRow("all set") << QJsonObject{{"use_custom_folder", true},
							{"custom_folder", QString::fromUtf8("/srv/Заметки")},
							{"time_on_save", true},
							{"cut_clips_when_they_end", true},
							{"hotkey_start", f9Binding}}
					 << true << QString::fromUtf8("/srv/Заметки") << true << true;
		QTest::newRow("custom flag without folder")
			<< QJsonObject{{"use_custom_folder", true}, {"custom_folder", ""}} << false << QString()
			<< false << false;
		QTest::newRow("cut at end alone")
			<< QJsonObject{{"cut_clips_when_they_end", true}} << false << QString() << false << true;
		QTest::newRow("cut at end not a bool")
			<< QJsonObject{{"cut_clips_when_they_end", "yes"}} << false << QString() << false << false;
	}
	void settingsLoaded()
	{
		QFETCH(QJsonObject, file);
		QFETCH(bool, custom);
		QFETCH(QString, folder);
		QFETCH(bool, timeOnSave);
		QFETCH(bool, cutAtEnd);
		if (!file.isEmpty())
			writeJson(settingsPath(), file);
		QVERIFY(load());
		QCOMPARE(panel()->findChild<QCheckBox *>(QStringLiteral("timeOnSave"))->isChecked(), timeOnSave);
		QCOMPARE(panel()->findChild<QCheckBox *>(QStringLiteral("cutClipsWhenTheyEnd"))->isChecked(), cutAtEnd);
		QCOMPARE(fake::hotkeys().at(0).bindings, file.contains("hotkey_start") ? f9Binding : QJsonArray());

		// What was read is what the next save writes.
		fake::emitFrontendSave(true);
		const QJsonObject saved = readJson(settingsPath());
		QCOMPARE(saved.value("use_custom_folder").toBool(), custom);
		QCOMPARE(saved.value("custom_folder").toString(), folder);
		QCOMPARE(saved.value("time_on_save").toBool(), timeOnSave);
		QCOMPARE(saved.value("cut_clips_when_they_end"), QJsonValue(cutAtEnd));
		QCOMPARE(fake::liveDataObjects(), 0);
	}

	// "Show pictures" is on unless the file says the user turned it off.
	void picturesSettingLoaded_data()
	{
		QTest::addColumn<QJsonObject>("file");
		QTest::addColumn<bool>("shown");
		QTest::newRow("no file") << QJsonObject() << true;
		QTest::newRow("turned off") << QJsonObject{{"hide_pictures", true}} << false;
		QTest::newRow("on") << QJsonObject{{"hide_pictures", false}} << true;
		QTest::newRow("not a bool") << QJsonObject{{"hide_pictures", "yes"}} << true;
	}
	void picturesSettingLoaded()
	{
		QFETCH(QJsonObject, file);
		QFETCH(bool, shown);
		if (!file.isEmpty())
			writeJson(settingsPath(), file);
		QVERIFY(load());
		auto *check = panel()->findChild<QCheckBox *>(QStringLiteral("showPictures"));
		QVERIFY(check);
		QCOMPARE(check->isChecked(), shown);
		fake::emitFrontendSave(true);
		QCOMPARE(readJson(settingsPath()).value("hide_pictures"), QJsonValue(!shown));
		check->setChecked(!shown);
		fake::emitFrontendSave(true);
		QCOMPARE(readJson(settingsPath()).value("hide_pictures"), QJsonValue(shown));
		QCOMPARE(fake::liveDataObjects(), 0);
	}

	// While OBS writes the recording, a time it holds no frame for yet is
	// not written yet; once the recording has stopped, the same time is
	// asked anew and its picture comes from the finished file.
	void picturesKnowTheRecordingBeingWritten()
	{
		QVERIFY(load());
		startRecording("rec.mkv");
		QVERIFY(makeRecording(temp->filePath("rec.mkv"), 2).isEmpty());
		QVERIFY(makeRecording(temp->filePath("finished.mkv"), 6).isEmpty());
		setSeconds(4.5);
		fake::pressHotkey(hotkeyId("tally_hook.mark"), true);
		QTRY_COMPARE(listRows(), 1);
		auto *list = panel()->findChild<QAbstractItemView *>(QStringLiteral("markers"));
		list->setCurrentIndex(list->model()->index(0, 0));
		const auto *preview = panel()->findChild<PicturePreview *>(QStringLiteral("picturePreview"));
		QTRY_COMPARE_WITH_TIMEOUT(
			preview->reasons(),
			QStringList{"No picture yet: OBS has not written this moment into the recording yet."}, 30000);

		QVERIFY(QFile::remove(temp->filePath("rec.mkv")));
		QVERIFY(QFile::rename(temp->filePath("finished.mkv"), temp->filePath("rec.mkv")));
		setSeconds(6);
		fake::setRecordingActive(false);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QTRY_COMPARE_WITH_TIMEOUT(preview->pictures().size(), 1, 30000);
		QCOMPARE(preview->reasons(), QStringList());
	}

	void saveOnlyWhenSaving()
	{
		fake::emitFrontendSave(true); // nothing loaded: nothing saves
		QVERIFY(!QFile::exists(settingsPath()));
		QVERIFY(load());
		fake::emitFrontendSave(false);
		QVERIFY(!QFile::exists(settingsPath()));
		panel()->findChild<QCheckBox *>(QStringLiteral("timeOnSave"))->setChecked(true);
		panel()->findChild<QCheckBox *>(QStringLiteral("cutClipsWhenTheyEnd"))->setChecked(true);
		fake::hotkeys()[1].bindings = f9Binding;
		fake::emitFrontendSave(true);
		const QJsonObject saved = readJson(settingsPath());
		QCOMPARE(saved.value("use_custom_folder"), QJsonValue(false));
		QCOMPARE(saved.value("custom_folder"), QJsonValue(""));
		QCOMPARE(saved.value("time_on_save"), QJsonValue(true));
		QCOMPARE(saved.value("cut_clips_when_they_end"), QJsonValue(true));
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
		startRecording("rec.mkv");
		fake::pressHotkey(hotkeyId("tally_hook.mark"), true);
		QCoreApplication::processEvents();
		setSeconds(42);
		exitObs();

		QCOMPARE(readJson(settingsPath()).value("hotkey_start"), QJsonValue(f9Binding));
		QVERIFY(readText(temp->filePath("rec time notes.txt")).endsWith("\r\nOBS closed at 00:00:42\r\n"));
		for (const fake::RegisteredHotkey &hotkey : fake::hotkeys())
			QVERIFY(!hotkey.registered);
		QCOMPARE(fake::outputRefs(output), 1);
	}

	void hotkeyPressesReachTheSessionOnTheUiThread()
	{
		QVERIFY(load());
		startRecording("rec.mkv");
		const obs_hotkey_id start = hotkeyId("tally_hook.start");
		const obs_hotkey_id end = hotkeyId("tally_hook.end");
		const obs_hotkey_id mark = hotkeyId("tally_hook.mark");

		fake::pressHotkey(start, false); // release: nothing
		QCoreApplication::processEvents();
		QCOMPARE(listRows(), 0);

		// A press from another thread, as the websocket does it.
		std::thread worker([start] { fake::pressHotkey(start, true); });
		worker.join();
		QCOMPARE(listRows(), 0); // queued, not run yet
		QCoreApplication::processEvents();
		QCOMPARE(listRows(), 1);
		QCOMPARE(panel()->findChild<QPushButton *>(QStringLiteral("start"))->text(), QString("STARTED"));

		fake::pressHotkey(mark, true);
		fake::pressHotkey(end, true);
		QCoreApplication::processEvents();
		QCOMPARE(listRows(), 2);
		QCOMPARE(panel()->findChild<QPushButton *>(QStringLiteral("start"))->text(), QString("START"));

		// A press queued just before unload goes with the session.
		exitObs();
		const QString notes = readText(temp->filePath("rec time notes.txt"));
		fake::pressHotkey(mark, true);
		unload();
		QCoreApplication::processEvents();
		QCOMPARE(readText(temp->filePath("rec time notes.txt")), notes);
	}

	// A press is timed on the thread that saw it, not when the UI thread
	// gets to it; a press from before a split is timed anew.
	void hotkeyPressCarriesItsTime()
	{
		QVERIFY(load());
		startRecording("rec.mkv");
		const obs_hotkey_id mark = hotkeyId("tally_hook.mark");

		setSeconds(10);
		std::thread worker([mark] { fake::pressHotkey(mark, true); });
		worker.join();
		setSeconds(25); // the UI thread was busy meanwhile
		QCoreApplication::processEvents();

		// OBS splits the file; the press comes before the UI thread gets to it.
		const QByteArray next = temp->filePath("rec2.mkv").toUtf8();
		fake::emitFileChanged(output, &next);
		fake::pressHotkey(mark, true);
		setSeconds(27);
		QCoreApplication::processEvents();
		exitObs();

		QVERIFY(readText(temp->filePath("rec time notes.txt")).contains("Mark 1\r\n  AT      00:00:10   "));
		const QString second = readText(temp->filePath("rec2 time notes.txt"));
		QVERIFY2(second.contains("Mark 1\r\n  AT      00:00:02   "), qPrintable(second));
	}

	// Hotkeys and remote requests arrive from several threads while the UI
	// thread splits, stops and starts sessions. Every accepted request lands
	// once, in the file of the session that answered it, in the order its
	// thread sent it and at the time it gave; no mark lies beyond the end of
	// its file, as one timed on an earlier file's clock would.
	void pressesFromManyThreadsWhileSessionsChange()
	{
		fake::setWebSocket(true);
		QVERIFY(load());
		obs_module_post_load();
		const obs_hotkey_id mark = hotkeyId("tally_hook.mark");

		std::atomic<bool> stop{false};
		std::atomic<int> finished{0};
		// The UI thread's steps: each worker sends one press or request per
		// step, however slow a build makes the UI thread.
		std::atomic<int> step{0};
		std::atomic<int> presses{0};
		struct Accepted {
			int thread;
			int sequence;
			QString time;
		};
		std::vector<std::vector<Accepted>> accepted(3);
		std::vector<std::thread> workers;
		for (int thread = 0; thread < 3; ++thread) {
			workers.emplace_back([&, thread] {
				int seen = -1;
				for (int sequence = 0; !stop; ++sequence) {
					while (step == seen && !stop)
						std::this_thread::sleep_for(std::chrono::microseconds(200));
					seen = step;
					if (thread == 0) {
						fake::pressHotkey(mark, true);
						++presses;
						continue;
					}
					const QString note = QString("t%1-%2").arg(thread).arg(sequence);
					const QJsonObject answer = fake::callVendorRequest(
						"AddMarker", {{"type", "mark"}, {"note", note}});
					if (answer.value("ok").toBool())
						accepted[size_t(thread)].push_back(
							{thread, sequence, answer.value("time").toString()});
				}
				++finished;
			});
		}

		// The UI thread: a recording of 30 s split into a file of 10 s,
		// stopped, a pause without a session, then a recording of 8 s. The
		// files differ in length, so that a mark timed on the clock of the
		// file before would lie beyond the end of its own.
		double seconds = 0;
		const auto run = [&](double until) {
			while (seconds < until) {
				seconds += 0.1;
				setSeconds(seconds);
				QCoreApplication::processEvents();
				++step;
				QTest::qWait(1);
			}
		};
		startRecording("first.mkv");
		run(30);
		const QByteArray next = temp->filePath("second.mkv").toUtf8();
		fake::emitFileChanged(output, &next);
		run(40);
		fake::setRecordingActive(false);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		run(45);
		startRecording("third.mkv");
		seconds = 0;
		run(8);
		// The workers' last requests still need the UI thread.
		stop = true;
		while (finished < int(workers.size())) {
			QCoreApplication::processEvents();
			QTest::qWait(1);
		}
		for (std::thread &worker : workers)
			worker.join();
		QCoreApplication::processEvents();
		exitObs();

		// file name -> its length in seconds
		const QList<QPair<QString, int>> files = {{"first time notes.txt", 30},
							  {"second time notes.txt", 10},
							  {"third time notes.txt", 8}};
		const QRegularExpression markLine(
			"\\r\\nMark \\d+\\r\\n  AT      (\\d\\d:\\d\\d:\\d\\d)   ([^\\r]*)\\r\\n");
		QMap<QString, QString> timeOfNote;
		QMap<QString, QString> fileOfNote;
		int hotkeyMarks = 0;
		for (const auto &file : files) {
			const QString text = readText(temp->filePath(file.first));
			QVERIFY2(!text.isEmpty(), qPrintable(file.first));
			auto found = markLine.globalMatch(text);
			while (found.hasNext()) {
				const QRegularExpressionMatch line = found.next();
				const QTime at = QTime::fromString(line.captured(1), "HH:mm:ss");
				QVERIFY2(QTime(0, 0).secsTo(at) <= file.second + 1,
					 qPrintable(file.first + ": " + line.captured(0)));
				const QString note = line.captured(2);
				if (note == "(no note)") {
					++hotkeyMarks;
					continue;
				}
				QVERIFY2(!timeOfNote.contains(note), qPrintable("twice: " + note));
				timeOfNote.insert(note, line.captured(1));
				fileOfNote.insert(note, file.first);
			}
		}

		int requests = 0;
		for (const std::vector<Accepted> &fromThread : accepted) {
			QString lastFile;
			QTime lastTime;
			for (const Accepted &request : fromThread) {
				++requests;
				const QString note = QString("t%1-%2").arg(request.thread).arg(request.sequence);
				QVERIFY2(timeOfNote.contains(note), qPrintable("lost: " + note));
				QCOMPARE(timeOfNote.value(note), request.time);
				// One thread's requests come in its order: within a file,
				// never earlier than the one before.
				const QTime at = QTime::fromString(request.time, "HH:mm:ss");
				if (fileOfNote.value(note) == lastFile)
					QVERIFY2(at >= lastTime, qPrintable(note));
				lastFile = fileOfNote.value(note);
				lastTime = at;
			}
		}
		QCOMPARE(timeOfNote.size(), requests);
		QVERIFY2(requests > 100, "the requests should have had time to run");
		QVERIFY(hotkeyMarks > 0);
		QVERIFY(hotkeyMarks <= presses);
	}
};

QTEST_MAIN(PluginModuleTest)
#include "test-plugin-module.moc"
