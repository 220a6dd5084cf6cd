// The quick notes and the automatic marks in the session: the settings file's
// keys read and written, a broken or oversized list, and the marks that
// scene changes and pauses make.

#include "model/file-texts.hpp"
#include "tests/session/session-fixture.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <obs.hpp>

using namespace tallyhook;

namespace {

OBSDataAutoRelease dataOf(const QJsonObject &json)
{
	// The JSON bytes live until the end of this statement, long enough for the call. The returned
	// object is released by its owner, for a temporary right after the statement that uses it.
	return obs_data_create_from_json(QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
}

QJsonObject saved(const MarkerSession &session)
{
	OBSDataAutoRelease data = obs_data_create();
	session.saveSettings(data);
	// The JSON text belongs to `data`, so it is copied into the QByteArray before `data` is
	// released on return.
	return QJsonDocument::fromJson(QByteArray(obs_data_get_json(data))).object();
}

QJsonObject entry(const QString &text, const QString &kind)
{
	return QJsonObject{{"text", text}, {"kind", kind}};
}

// Leaves out the other levels, so that ordinary log lines do not disturb the checks for warnings.
QStringList warnings()
{
	QStringList lines;
	for (const fake::LogLine &line : fake::logLines()) {
		if (line.level == LOG_WARNING)
			lines << line.text;
	}
	return lines;
}

} // namespace

class QuickNotesSessionTest : public QObject {
	Q_OBJECT

private slots:
	void settingsRoundTrip()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		QSignalSpy changed(&s, &MarkerSession::quickNotesChanged);
		const QJsonArray notes{entry("Goal", "mark"),
				       entry(QString::fromUtf8("Boss down \xF0\x9F\x8E\x89"), "start")};
		s.loadSettings(dataOf({{"use_custom_folder", false},
				       {"custom_folder", ""},
				       {"time_on_save", true},
				       {"quick_notes", notes},
				       {"mark_scene_changes", true},
				       {"mark_pauses", false}}));
		// One signal for the whole load, although it changes the list and a switch together.
		QCOMPARE(changed.count(), 1);
		QCOMPARE(s.quickNotes().size(), 2);
		QCOMPARE(s.quickNotes().at(1).kind, QuickNoteKind::Start);
		QVERIFY(s.markSceneChanges());
		QVERIFY(!s.markPauses());
		QVERIFY(warnings().isEmpty());

		const QJsonObject out = saved(s);
		// Comparing the arrays covers the order, the texts and the kinds at once.
		QCOMPARE(out.value("quick_notes").toArray(), notes);
		QCOMPARE(out.value("mark_scene_changes"), QJsonValue(true));
		QCOMPARE(out.value("mark_pauses"), QJsonValue(false));
		QCOMPARE(out.value("time_on_save"), QJsonValue(true));
		// Counts the data objects not yet released, so a reference leaked while loading or saving
		// shows up here.
		QCOMPARE(fake::liveDataObjects(), 0);
	}

	// An older file, and files whose list is broken or far too big: the rest
	// loads as ever, and one line says what was left out.
	void oddFiles_data()
	{
		QTest::addColumn<QJsonValue>("list");
		QTest::addColumn<QStringList>("loaded");
		QTest::addColumn<QString>("logged");
		QJsonArray many;
		for (int i = 0; i < 10000; ++i)
			many.append(entry(QStringLiteral("Note %1").arg(i), "mark"));
		QStringList first20;
		for (int i = 0; i < 20; ++i)
			first20 << QStringLiteral("Note %1").arg(i);
		QJsonArray huge;
		// Each text has 1 << 20 = 1,048,576 characters, with a letter of its own: identical texts
		// would be dropped as duplicates instead of being cut.
		for (int i = 0; i < 3; ++i)
			huge.append(entry(QString(1 << 20, QChar('a' + i)), "mark"));

		QTest::newRow("older file without the keys") << QJsonValue() << QStringList() << QString();
		QTest::newRow("not a list") << QJsonValue("Goal") << QStringList()
					    << "Settings: \"quick_notes\" is not a list of quick notes; none loaded";
		// Of the seven entries, the first "Goal" and "Funny moment" load, the latter with its line
		// break turned into a space. Left out are the kind "end", the missing text, the number as
		// text, the blank text and the second "Goal", which counts as a duplicate despite its
		// other kind.
		QTest::newRow("broken entries left out")
			<< QJsonValue(QJsonArray{entry("Goal", "mark"), entry("Miss", "end"),
						 QJsonObject{{"kind", "mark"}},
						 QJsonObject{{"text", 5}, {"kind", "mark"}}, entry("  ", "mark"),
						 entry("Goal", "start"), entry("Funny\nmoment", "start")})
			<< QStringList{"Goal", "Funny moment"}
			<< "Settings: \"quick_notes\" held 7 entries: 2 loaded, 5 left out as not a quick note";
		// The first 20 stay in their order, and the other 9980 are counted as beyond the limit,
		// not as broken.
		QTest::newRow("10,000 entries")
			<< QJsonValue(many) << first20
			<< "Settings: \"quick_notes\" held 10000 entries: 20 loaded, 0 left out as "
			   "not a quick note (no text, blank, twice, or a kind other than \"mark\" or "
			   "\"start\"), 9980 beyond the limit of 20, 0 texts cut to 200 characters";
		QTest::newRow("texts of a megabyte")
			<< QJsonValue(huge) << QStringList{QString(200, 'a'), QString(200, 'b'), QString(200, 'c')}
			<< "Settings: \"quick_notes\" held 3 entries: 3 loaded, 0 left out as not a quick note (no text, "
			   "blank, twice, or a kind other than \"mark\" or \"start\"), 0 beyond the limit of 20, 3 texts "
			   "cut to 200 characters";
	}
	void oddFiles()
	{
		QFETCH(QJsonValue, list);
		QFETCH(QStringList, loaded);
		QFETCH(QString, logged);
		SessionFixture f;
		MarkerSession &s = f.session();
		QJsonObject file{{"use_custom_folder", true}, {"custom_folder", f.folder()}, {"time_on_save", true}};
		if (!list.isUndefined())
			file.insert("quick_notes", list);
		s.loadSettings(dataOf(file));

		QStringList texts;
		for (const QuickNote &note : s.quickNotes().notes())
			texts << note.text;
		QCOMPARE(texts, loaded);
		// The file names neither switch, and both have to stay off.
		QVERIFY(!s.markSceneChanges());
		QVERIFY(!s.markPauses());
		// The other settings loaded all the same.
		QVERIFY(s.settings().useCustomFolder());
		QVERIFY(s.settings().timeOnSave());
		const QStringList lines = warnings();
		if (logged.isEmpty()) {
			QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
		} else {
			QCOMPARE(lines.size(), 1);
			// Only the start is compared, so a row may leave out the end of a long line.
			QVERIFY2(lines.first().startsWith("[tallyhook] " + logged), qPrintable(lines.first()));
		}
		QCOMPARE(fake::liveDataObjects(), 0);
	}

	// Every automatic mark on its switch alone, with its reason, at the time
	// of its event; none while the switch is off or no session runs.
	void automaticMarks_data()
	{
		QTest::addColumn<bool>("scenes");
		QTest::addColumn<bool>("pauses");
		QTest::addColumn<QStringList>("lines");
		QTest::newRow("both off") << false << false << QStringList();
		QTest::newRow("scenes")
			<< true << false
			<< QStringList{"  AT      00:00:05   Just chatting  (automatic mark: scene changed)"};
		// These marks have no note, so the reason follows the time directly. The clock stands
		// still between pause and resume, hence the pause of 00:00:00.
		QTest::newRow("pauses")
			<< false << true
			<< QStringList{"  AT      00:00:07   (automatic mark: recording paused)",
				       "  AT      00:00:07   (automatic mark: recording resumed after a pause "
				       "of 00:00:00)"};
		QTest::newRow("both")
			<< true << true
			<< QStringList{"  AT      00:00:05   Just chatting  (automatic mark: scene changed)",
				       "  AT      00:00:07   (automatic mark: recording paused)",
				       "  AT      00:00:07   (automatic mark: recording resumed after a pause "
				       "of 00:00:00)"};
	}
	void automaticMarks()
	{
		QFETCH(bool, scenes);
		QFETCH(bool, pauses);
		QFETCH(QStringList, lines);
		SessionFixture f;
		MarkerSession &s = f.session();
		s.setMarkSceneChanges(scenes);
		s.setMarkPauses(pauses);
		fake::setCurrentScene("Gameplay");
		// Even with the switch on, this must leave no mark behind; the marker count below would
		// show it.
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_SCENE_CHANGED); // no session yet
		f.startRecording();
		fake::setCurrentScene("Just chatting");
		// The fractions show that times are cut, not rounded: 5.2 gives 00:00:05 and 7.5 gives
		// 00:00:07.
		f.setSeconds(5.2);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_SCENE_CHANGED);
		f.setSeconds(7.5);
		fake::setRecordingPaused(true);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_PAUSED);
		fake::setRecordingPaused(false);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_UNPAUSED);

		// The count catches marks that no row expects; the loop below only finds the expected
		// ones.
		QCOMPARE(s.session().markers.size(), lines.size());
		const QString text = s.session().documentText();
		for (const QString &line : lines)
			QVERIFY2(text.contains("\r\n" + line + "\r\n"), qPrintable(text));
		// None asks for the user's note, and none says so in a message.
		for (const Marker &marker : s.session().markers)
			QVERIFY(marker.issues().isEmpty());
		QCOMPARE(f.messages.size(), 0);
	}

	void pressesMarkWithTheNote()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		// Without a session the press returns 0 and makes no marker.
		QCOMPARE(s.pressQuickNote(s.clock().pressTime(), {"Goal", QuickNoteKind::Mark}), 0); // no session
		f.startRecording();
		f.setSeconds(3);
		s.pressQuickNote(s.clock().pressTime(), {"Goal", QuickNoteKind::Mark});
		QCOMPARE(f.lastMessage(), QString("QuickNoteMarkSaved: Goal 00:00:03"));
		f.setSeconds(4);
		s.pressQuickNote(s.clock().pressTime(), {"Boss", QuickNoteKind::Start});
		f.setSeconds(6);
		// A second START closes the open clip as the START hotkey does.
		const qint32 second = s.pressQuickNote(s.clock().pressTime(), {"Phase 2", QuickNoteKind::Start});
		QCOMPARE(f.lastMessage(), QString("QuickNoteClipStarted: Phase 2 00:00:06"));
		const QString text = s.session().documentText();
		QVERIFY(text.contains("  AT      00:00:03   Goal\r\n"));
		// The second START does not lend its time to the first clip: the end stays unknown instead
		// of becoming 00:00:06.
		QVERIFY(text.contains(
			"  START   00:00:04   Boss\r\n  END     ??:??:??   (START was pressed again before "
			"END)\r\n"));
		// The returned number leads to the new clip, which is still open and carries the second
		// note.
		QVERIFY(s.session().findMarker(second)->open);
		QCOMPARE(s.session().findMarker(second)->start.note, QString("Phase 2"));
	}

	void listChangesAreTold()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		QSignalSpy changed(&s, &MarkerSession::quickNotesChanged);
		QCOMPARE(s.addQuickNote({"Goal", QuickNoteKind::Mark}), QuickNotes::Refusal::None);
		// The text alone decides, so the other kind does not help. A refused note sends no signal,
		// which leaves two signals for the two accepted notes.
		QCOMPARE(s.addQuickNote({"Goal", QuickNoteKind::Start}), QuickNotes::Refusal::Duplicate);
		QCOMPARE(s.addQuickNote({"Miss", QuickNoteKind::Mark}), QuickNotes::Refusal::None);
		QCOMPARE(changed.count(), 2);
		// An entry is no duplicate of itself, so putting the same note back is accepted, but
		// without a signal.
		QCOMPARE(s.replaceQuickNote(0, {"Goal", QuickNoteKind::Mark}), QuickNotes::Refusal::None); // unchanged
		// None of these three changes anything: the note is already at place 1, there is no entry
		// 5, and the switch is already off.
		s.moveQuickNote(1, 1);
		s.removeQuickNote(5);
		s.setMarkPauses(false);
		QCOMPARE(changed.count(), 2);
		// The order becomes Miss, Goal; removing place 0 then drops Miss and leaves Goal. With the
		// switch, that makes three real changes, and the count goes from 2 to 5.
		s.moveQuickNote(1, 0);
		s.removeQuickNote(0);
		s.setMarkPauses(true);
		QCOMPARE(changed.count(), 5);
		QCOMPARE(s.quickNotes().at(0).text, QString("Goal"));
	}
};

QTEST_GUILESS_MAIN(QuickNotesSessionTest)
#include "test-quick-notes-session.moc"
