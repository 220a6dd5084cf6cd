// Quick notes in the module as OBS loads it: one hotkey per note, registered
// and unregistered as the user changes the list in the Quick notes dialog,
// their keys kept in the settings file, and the remote requests that name
// them.

#include "dock/marker-dock.hpp"
#include "dock/quick-notes-dialog.hpp"
#include "tests/fake-host/fake-host.hpp"
#include "tests/support/modal-answer.hpp"
#include "tests/support/module-fixture.hpp"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <obs-module.h>

using namespace tallyhook;

namespace {

const QJsonArray f9Binding{QJsonObject{{"key", "OBS_KEY_F9"}}};
const QJsonArray ctrlGBinding{QJsonObject{{"key", "OBS_KEY_G"}, {"control", true}, {"shift", true}}};

// The registered hotkeys whose names begin so, by name.
QMap<QString, fake::RegisteredHotkey> quickHotkeys()
{
	QMap<QString, fake::RegisteredHotkey> found;
	for (const fake::RegisteredHotkey &hotkey : fake::hotkeys()) {
		if (hotkey.registered && hotkey.name.startsWith("tally_hook.quick_note."))
			found.insert(hotkey.name.mid(int(strlen("tally_hook.quick_note."))), hotkey);
	}
	return found;
}

} // namespace

class QuickNoteHotkeysTest : public QObject, ModuleFixture {
	Q_OBJECT

	MarkerDock *panel() const { return mainWindow->findChild<MarkerDock *>(); }

	void load(const QJsonArray &notes)
	{
		QDir().mkpath(configFolder());
		QFile file(settingsPath());
		QVERIFY(file.open(QIODevice::WriteOnly));
		file.write(QJsonDocument(QJsonObject{{"quick_notes", notes}}).toJson());
		file.close();
		QVERIFY(ModuleFixture::load());
		obs_module_post_load();
	}

	void startRecording(double seconds)
	{
		fake::setTotalFrames(output, int(seconds * 30));
		fake::setRecordingActive(true);
		fake::emitFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
	}

	// The notes file once it holds `needle` (or after 5 s).
	QString notesText(const QString &needle)
	{
		QCoreApplication::processEvents();
		QFile file(temp->filePath("rec time notes.txt"));
		// The notes writer works on a thread of its own.
		QDeadlineTimer deadline(5000);
		QString text;
		while (!deadline.hasExpired()) {
			if (file.open(QIODevice::ReadOnly)) {
				text = QString::fromUtf8(file.readAll());
				file.close();
			}
			QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
			if (text.contains(needle))
				break;
		}
		return text;
	}

	// Opens the dialog from the panel's button and runs `work` in it.
	void inDialog(const std::function<void(QuickNotesDialog &)> &work)
	{
		ModalAnswer answers;
		answers.then("tallyhook::QuickNotesDialog", [&](QWidget *modal) {
			work(*static_cast<QuickNotesDialog *>(modal));
			static_cast<QDialog *>(modal)->reject();
			return true;
		});
		panel()->findChild<QPushButton *>("quickNotesButton")->click();
		QVERIFY(answers.allAnswered());
	}

private slots:
	void init()
	{
		setUpModule();
		fake::setWebSocket(true);
	}

	void cleanup() { tearDownModule(); }

	void keysKeptInTheSettingsFile()
	{
		// A refused entry's keys go to no note, nor do a second entry's of the same text.
		load({QJsonObject{{"text", "Goal"}, {"kind", "end"}, {"keys", ctrlGBinding}},
		      QJsonObject{{"text", "Goal"}, {"kind", "mark"}, {"keys", f9Binding}},
		      QJsonObject{{"text", " Goal"}, {"kind", "mark"}, {"keys", ctrlGBinding}},
		      QJsonObject{{"text", "Boss down"}, {"kind", "start"}, {"keys", ctrlGBinding}},
		      QJsonObject{{"text", "Miss"}, {"kind", "mark"}}});
		const auto hotkeys = quickHotkeys();
		QCOMPARE(hotkeys.keys(), (QStringList{"Boss down", "Goal", "Miss"}));
		QCOMPARE(hotkeys.value("Goal").description, QString("Zara Dudor: MARK Goal"));
		QCOMPARE(hotkeys.value("Boss down").description, QString("Zara Dudor: START Boss down"));
		QCOMPARE(hotkeys.value("Goal").bindings, f9Binding);
		QCOMPARE(hotkeys.value("Miss").bindings, QJsonArray());

		// The dialog shows each note's keys, in OBS's words.
		inDialog([](QuickNotesDialog &dialog) {
			auto *list = dialog.findChild<QTreeWidget *>("quickNoteList");
			QCOMPARE(list->topLevelItemCount(), 3);
			QCOMPARE(list->topLevelItem(0)->text(2), QString("F9"));
			QCOMPARE(list->topLevelItem(1)->text(2), QString("Ctrl+Shift+G"));
			QCOMPARE(list->topLevelItem(2)->text(2), QString("no key"));
		});

		fake::emitFrontendSave(true);
		const QJsonArray saved = readJson(settingsPath()).value("quick_notes").toArray();
		QCOMPARE(saved.size(), 3);
		QCOMPARE(saved.at(0).toObject().value("text"), QJsonValue("Goal"));
		QCOMPARE(saved.at(0).toObject().value("kind"), QJsonValue("mark"));
		QCOMPARE(saved.at(0).toObject().value("keys"), QJsonValue(f9Binding));
		QCOMPARE(saved.at(1).toObject().value("keys"), QJsonValue(ctrlGBinding));
		QCOMPARE(saved.at(2).toObject().value("keys"), QJsonValue(QJsonArray()));
		QCOMPARE(fake::liveDataObjects(), 0);

		// Unload lets every hotkey go.
		obs_module_unload();
		loaded = false;
		QVERIFY(quickHotkeys().isEmpty());
	}

	// Every change in the dialog reaches OBS's hotkeys at once; a note that
	// changes keeps its keys.
	void dialogChangesTheHotkeysLive()
	{
		load({QJsonObject{{"text", "Goal"}, {"kind", "mark"}, {"keys", f9Binding}}});
		inDialog([](QuickNotesDialog &dialog) {
			auto *text = dialog.findChild<QLineEdit *>("quickNoteText");
			auto *kind = dialog.findChild<QComboBox *>("quickNoteKind");
			auto *list = dialog.findChild<QTreeWidget *>("quickNoteList");
			auto *refusal = dialog.findChild<QLabel *>("quickNoteRefusal");

			text->setText("Boss down");
			kind->setCurrentIndex(1);
			dialog.addNote();
			QCOMPARE(quickHotkeys().keys(), (QStringList{"Boss down", "Goal"}));
			QCOMPARE(quickHotkeys().value("Boss down").description, QString("Zara Dudor: START Boss down"));

			// Refused, with the reason; nothing registered.
			text->setText("  \t");
			dialog.addNote();
			QVERIFY(refusal->isVisibleTo(&dialog));
			QCOMPARE(refusal->text(),
				 QString("A quick note needs a text: this one is empty or only blanks."));
			text->setText("Goal");
			dialog.addNote();
			QCOMPARE(refusal->text(), QString("There is already a quick note \u201cGoal\u201d."));
			QCOMPARE(quickHotkeys().size(), 2);

			// A new text and kind for Goal: its hotkey follows, F9 with it.
			list->setCurrentItem(list->topLevelItem(0));
			QCOMPARE(text->text(), QString("Goal"));
			text->setText("Goal!\nWhat a shot");
			kind->setCurrentIndex(1);
			dialog.changeNote();
			QCOMPARE(quickHotkeys().keys(), (QStringList{"Boss down", "Goal! What a shot"}));
			QCOMPARE(quickHotkeys().value("Goal! What a shot").bindings, f9Binding);
			QCOMPARE(quickHotkeys().value("Goal! What a shot").description,
				 QString("Zara Dudor: START Goal! What a shot"));
			QCOMPARE(list->topLevelItem(0)->text(2), QString("F9"));

			// Reordered: the same hotkeys, the panel's buttons in the new order.
			dialog.moveNote(1);
			QCOMPARE(list->topLevelItem(1)->text(0), QString("Goal! What a shot"));
			QCOMPARE(quickHotkeys().size(), 2);

			dialog.removeNote();
			QCOMPARE(quickHotkeys().keys(), QStringList{"Boss down"});
		});
		QList<QPushButton *> buttons = panel()->findChildren<QPushButton *>("quickNote");
		QCOMPARE(buttons.size(), 1);
		QCOMPARE(buttons.first()->text(), QString::fromUtf8("▶ Boss down"));
	}

	// A press that is on its way when its note goes still marks with the
	// note's text: it was pressed. The removed hotkey is never called again.
	void noteRemovedWhilePressed()
	{
		load({QJsonObject{{"text", "Goal"}, {"kind", "mark"}}});
		startRecording(3);
		inDialog([](QuickNotesDialog &dialog) {
			auto *list = dialog.findChild<QTreeWidget *>("quickNoteList");
			list->setCurrentItem(list->topLevelItem(0));
			// Pressed, and removed before the UI thread gets to the press.
			const obs_hotkey_id goal = hotkeyId("tally_hook.quick_note.Goal");
			fake::pressHotkey(goal, true);
			dialog.removeNote();
			QVERIFY(!fake::hotkeys().at(int(goal)).registered);
		});
		QCOMPARE(hotkeyId("tally_hook.quick_note.Goal"), OBS_INVALID_HOTKEY_ID);
		const QString text = notesText("Mark 1\r\n  AT      00:00:03   Goal\r\n");
		QVERIFY2(text.contains("Mark 1\r\n  AT      00:00:03   Goal\r\n"), qPrintable(text));
		QVERIFY(!text.contains("Mark 2"));
		QVERIFY(panel()->findChildren<QPushButton *>("quickNote").isEmpty());
		QVERIFY(!panel()->findChild<QWidget *>("quickNotes")->isVisibleTo(panel()));
	}

	void remoteRequests()
	{
		load({QJsonObject{{"text", "Goal"}, {"kind", "mark"}},
		      QJsonObject{{"text", "Boss down"}, {"kind", "start"}}});
		const QJsonObject listed = fromWorker("GetQuickNotes", {});
		QCOMPARE(listed.value("ok"), QJsonValue(true));
		QCOMPARE(listed.value("quickNotes"),
			 QJsonValue(QJsonArray{QJsonObject{{"text", "Goal"},
							   {"kind", "mark"},
							   {"hotkey", "tally_hook.quick_note.Goal"}},
					       QJsonObject{{"text", "Boss down"},
							   {"kind", "start"},
							   {"hotkey", "tally_hook.quick_note.Boss down"}}}));

		// Refused before anything changes, with the field at fault.
		const QList<QJsonObject> refused{
			{{"type", "mark"}, {"quickNote", "goal"}},
			{{"type", "mark"}, {"quickNote", 7}},
			{{"type", "mark"}, {"quickNote", "Goal"}, {"note", "also"}},
		};
		startRecording(2);
		for (const QJsonObject &request : refused) {
			const QJsonObject answer = fromWorker("AddMarker", request);
			QCOMPARE(answer.value("ok"), QJsonValue(false));
			QCOMPARE(answer.value("field"), QJsonValue("quickNote"));
		}
		QJsonObject answer = fromWorker("AddMarker", {{"type", "mark"}, {"quickNote", "Goal"}});
		QCOMPARE(answer.value("marker").toObject().value("start").toObject().value("note"), QJsonValue("Goal"));
		// Without a type, the note's kind decides.
		answer = fromWorker("AddMarker", {{"quickNote", "Boss down"}});
		QCOMPARE(answer.value("marker").toObject().value("type"), QJsonValue("clip"));
		QCOMPARE(answer.value("marker").toObject().value("open"), QJsonValue(true));
		const QString text = notesText("  START   00:00:02   Boss down\r\n");
		QVERIFY2(text.contains("  AT      00:00:02   Goal\r\n"), qPrintable(text));
		QVERIFY2(text.contains("  START   00:00:02   Boss down\r\n"), qPrintable(text));
		QVERIFY(!text.contains("Mark 2"));
	}
};

QTEST_MAIN(QuickNoteHotkeysTest)
#include "test-quick-note-hotkeys.moc"
