/*
 * Runs the dock's start, end and mark presses from the popup to the written notes, with scripted
 * answers in place of a user. A test queues its answers in a ModalAnswer in the order the popups
 * will open, and only then presses, since the press method returns after its popups have closed.
 * What came of it is read from the session's markers, the notes file and the message line. The
 * fixture's clock supplies the times, and a hook inside a popup can move that clock, close the
 * clip or end the session before Save is clicked.
 */
#include "tests/dock/dock-fixture.hpp"
#include "tests/support/modal-answer.hpp"
#include "dialogs/note-dialog.hpp"
#include "model/time-text.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

using namespace tallyhook;

namespace {

// Fills the note popup and saves it. `during` runs first, inside the popup's
// event loop, as hotkeys and host events would.
ModalAnswer::Action notePopup(const QString &note, const QString &choice = QString(), int minutes = -1,
			      int seconds = -1, std::function<void()> during = {})
{
	// Captured by value, because the action runs when the popup opens, long after this function
	// has returned. A `during` that itself captures by reference needs its test's locals to live
	// until the press is over.
	return ModalAnswer::with<NoteDialog>([=](NoteDialog *dialog) {
		if (during)
			during();
		dialog->findChild<QLineEdit *>()->setText(note);
		// An empty choice keeps the button the dialog has preselected. Otherwise the text must
		// match a button exactly; one that matches none also leaves the preselection.
		if (!choice.isEmpty()) {
			for (QRadioButton *radio : dialog->findChildren<QRadioButton *>()) {
				if (radio->text() == choice)
					radio->click();
			}
		}
		// The two boxes are told apart by their suffix, leading space included. -1 leaves a box as
		// the dialog set it, while 0 is a real value and is entered.
		for (QSpinBox *spin : dialog->findChildren<QSpinBox *>()) {
			if (spin->suffix() == " min" && minutes >= 0)
				spin->setValue(minutes);
			if (spin->suffix() == " sec" && seconds >= 0)
				spin->setValue(seconds);
		}
		// click() only builds an action, so it is applied to this dialog here. It comes last, as
		// Save takes over what the fields hold at that moment.
		ModalAnswer::click(QDialogButtonBox::Save)(dialog);
	});
}

// Relies on the question being the first label found in the dialog; a label created ahead of it
// would be returned instead.
QString questionOf(NoteDialog *dialog)
{
	return dialog->findChildren<QLabel *>().first()->text();
}

} // namespace

class PanelFlowsTest : public QObject {
	Q_OBJECT

private slots:
	// No recording has been started, so there is no session to put a marker in: the three presses
	// must open no popup and leave no marker.
	void pressWithoutSessionDoesNothing()
	{
		DockFixture f;
		ModalAnswer answers(300);
		f.dock->startPressed();
		f.dock->endPressed();
		f.dock->markPressed();
		QVERIFY(answers.seen().isEmpty());
		QVERIFY(f.session().session().markers.isEmpty());
	}

	// The minutes and seconds are how long before the press the clip began, with -1 for boxes left
	// alone. In the notes, ~ stands before a time worked out from such an answer.
	void startNowAndEarlier_data()
	{
		QTest::addColumn<double>("pressedAt");
		QTest::addColumn<QString>("choice");
		QTest::addColumn<int>("minutes");
		QTest::addColumn<int>("seconds");
		QTest::addColumn<QString>("startLine");
		QTest::newRow("starts now") << 600.0 << "It starts now" << -1 << -1 << "  START   00:10:00   go";
		// 600 s less 30 s is 570 s, written as ~00:09:30 with the reason in brackets.
		QTest::newRow("started earlier") << 600.0 << "It started earlier" << 0 << 30
						 << "  START  ~00:09:30   go  "
						    "(already in progress when "
						    "START was pressed)";
		// 20 s less 60 s would be -40 s, so the start is held at zero. It still carries the ~ and
		// the reason.
		QTest::newRow("earlier than the start of the file")
			<< 20.0 << "It started earlier" << 1 << 0
			<< "  START  ~00:00:00   go  (already in progress when START was pressed)";
		// Zero minutes and zero seconds give the press time itself, which is written as an exact
		// time, without ~ or reason.
		QTest::newRow("earlier by nothing is now")
			<< 600.0 << "It started earlier" << 0 << 0 << "  START   00:10:00   go";
	}
	void startNowAndEarlier()
	{
		QFETCH(double, pressedAt);
		QFETCH(QString, choice);
		QFETCH(int, minutes);
		QFETCH(int, seconds);
		QFETCH(QString, startLine);
		DockFixture f;
		f.startRecording();
		f.setSeconds(pressedAt);
		ModalAnswer answers;
		QString question;
		// The question is read before notePopup runs, because that call saves and closes the
		// dialog.
		answers.then("NoteDialog", ModalAnswer::with<NoteDialog>([&](NoteDialog *d) {
				     question = questionOf(d);
				     notePopup("go", choice, minutes, seconds)(d);
			     }));
		f.dock->startPressed();
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().first().title, QString("Clip start"));
		// The popup names the time of the press, also in the rows where the answer then puts the
		// start earlier.
		QCOMPARE(question, "Clip start at " + formatTimeText(pressedAt));
		// The start line is matched up to its line end, so an unexpected remark after the note
		// would fail. The dashes below it show the clip is still open.
		QVERIFY2(
			f.read(f.session().session().notesPath).contains(startLine.toUtf8() + "\r\n  END     --:--:--"),
			f.read(f.session().session().notesPath).constData());
	}

	// START is pressed at 600 s in these rows, with the old clip open since oldStart. The end line
	// tells how the answer about the old clip was taken.
	void startWhileOpen_data()
	{
		QTest::addColumn<double>("oldStart");
		QTest::addColumn<QString>("endChoice");
		QTest::addColumn<int>("minutes");
		QTest::addColumn<QString>("oldEndLine");
		QTest::newRow("ended just now") << 60.0 << "It ended just now" << -1 << "  END     00:10:00   ended";
		// 600 s less 2 minutes is 480 s, so ~00:08:00, well after the old start at 60 s.
		QTest::newRow("ended earlier")
			<< 60.0 << "It ended earlier" << 2 << "  END    ~00:08:00   ended  (End was not pressed)";
		// The same answer gives 480 s again, but this clip began at 570 s, so its end is held
		// there: ~00:09:30.
		QTest::newRow("never before its start")
			<< 570.0 << "It ended earlier" << 2 << "  END    ~00:09:30   ended  (End was not pressed)";
		QTest::newRow("don't know")
			<< 60.0 << "Don't know" << -1 << "  END     ??:??:??   ended  (End was not pressed)";
	}
	void startWhileOpen()
	{
		QFETCH(double, oldStart);
		QFETCH(QString, endChoice);
		QFETCH(int, minutes);
		QFETCH(QString, oldEndLine);
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		startClip(s, qint64(oldStart * 1000), TimeQuality::Exact, "old", QString());
		f.setSeconds(600);

		ModalAnswer answers;
		QString secondQuestion;
		// Three popups in a row: what happened to the open clip, when it ended, and the note of
		// the new clip. The new clip can only be opened once the old one has its end.
		answers.then("QMessageBox", ModalAnswer::click("It already ended"))
			.then("NoteDialog", notePopup("ended", endChoice, minutes, 0))
			.then("NoteDialog", ModalAnswer::with<NoteDialog>([&](NoteDialog *dialog) {
				      secondQuestion = questionOf(dialog);
				      notePopup("new")(dialog);
			      }));
		d.startPressed();
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().at(0).title, QString("Clip still open"));
		QCOMPARE(answers.seen().at(0).text,
			 "Clip 1 is still open (started at " + formatTimeText(oldStart) + ").\nWhat happened?");
		QCOMPARE(answers.seen().at(1).title, QString("End of Clip 1"));
		// The new clip starts at the time of the press, whatever was answered about the end of the
		// old one.
		QCOMPARE(secondQuestion, QString("Clip start at 00:10:00"));
		const QByteArray text = f.read(s.session().notesPath);
		QVERIFY2(text.contains(oldEndLine.toUtf8() + "\r\n"), text.constData());
		QVERIFY(text.contains("Clip 2\r\n  START   00:10:00   new\r\n  END     --:--:--"));
	}

	// The blocks share one session and their order counts: the first two answers leave the clip
	// open, so that the third press is asked about it again. Each block's ModalAnswer is gone
	// before the next one is made.
	void startWhileOpenOtherAnswers()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, "m");
		// This clip gets id 2, between the marks 1 and 3, yet the messages call it Clip 1: clips
		// are numbered apart from marks.
		startClip(s, 5000, TimeQuality::Exact, "a", QString());
		addMark(s, 2000, "m");

		{
			ModalAnswer answers;
			answers.then("QMessageBox", ModalAnswer::click("Same moment, keep it open"));
			d.startPressed();
			QVERIFY(answers.allAnswered());
			QCOMPARE(f.find<QLabel>("message")->text(), QString("Clip 1 stays open."));
		}
		{
			// Cancel at the question ends the press: no end or start popup may follow, which
			// unexpected() would show.
			ModalAnswer answers;
			answers.then("QMessageBox", ModalAnswer::click(QDialogButtonBox::Cancel));
			d.startPressed();
			QVERIFY(answers.allAnswered());
			QVERIFY(answers.unexpected().isEmpty());
		}
		{
			// The start popup is cancelled: the old clip stays closed.
			ModalAnswer answers;
			answers.then("QMessageBox", ModalAnswer::click("It already ended"))
				.then("NoteDialog", notePopup("", "It ended just now"))
				.then("NoteDialog", ModalAnswer::click(QDialogButtonBox::Cancel));
			d.startPressed();
			QVERIFY(answers.allAnswered());
		}
		// Still the two marks and the old clip: cancelling the start popup adds no marker. The end
		// is exact because "It ended just now" takes the press time.
		QCOMPARE(s.session().markers.size(), 3);
		QVERIFY(!s.session().openClip());
		QCOMPARE(s.session().findMarker(2)->end.quality, TimeQuality::Exact);
	}

	// The END hotkey closes the clip while the "End of" popup is open.
	void hotkeyClosesClipDuringEndOfPopup()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		startClip(s, 0, TimeQuality::Exact, "a", QString());
		f.setSeconds(30);
		ModalAnswer answers;
		// pressEnd runs inside the second popup, so the clip has an exact end at 30 s before
		// "Don't know" is saved. That answer must not turn the known time into an unknown one;
		// only the typed note is added.
		answers.then("QMessageBox", ModalAnswer::click("It already ended"))
			.then("NoteDialog", notePopup("typed", "Don't know", -1, -1, [&] { pressEnd(s); }))
			.then("NoteDialog", notePopup("next"));
		d.startPressed();
		QVERIFY(answers.allAnswered());
		const Marker &old = *s.session().findMarker(1);
		QCOMPARE(old.end.quality, TimeQuality::Exact);
		QCOMPARE(old.end.ms, qint64(30000));
		QCOMPARE(old.end.note, QString("typed"));
		// The press goes on to its last popup even though the hotkey closed the old clip, and the
		// new clip is opened.
		QCOMPARE(s.session().markers.size(), 2);
		QVERIFY(s.session().openClip());
	}

	// END is pressed at 300 s on a clip that began at 60 s. Ended 30 s earlier gives 270 s,
	// ~00:04:30.
	void endWithOpenClip_data()
	{
		QTest::addColumn<QString>("choice");
		QTest::addColumn<int>("minutes");
		QTest::addColumn<int>("seconds");
		QTest::addColumn<QString>("endLine");
		QTest::newRow("ends now") << "It ends now" << -1 << -1 << "  END     00:05:00   done";
		QTest::newRow("ended earlier") << "It ended earlier" << 0 << 30
					       << "  END    ~00:04:30   done  (END was pressed after the moment ended)";
		// 300 s less 10 minutes would be -300 s. An end cannot come before its clip's start, so it
		// is held at 60 s, ~00:01:00, and not at zero.
		QTest::newRow("earlier than its start") << "It ended earlier" << 10 << 0
							<< "  END    ~00:01:00   done  (END was pressed after the "
							   "moment ended)";
	}
	void endWithOpenClip()
	{
		QFETCH(QString, choice);
		QFETCH(int, minutes);
		QFETCH(int, seconds);
		QFETCH(QString, endLine);
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		startClip(s, 60000, TimeQuality::Exact, "a", QString());
		f.setSeconds(300);
		ModalAnswer answers;
		QString question;
		answers.then("NoteDialog", ModalAnswer::with<NoteDialog>([&](NoteDialog *dialog) {
				     question = questionOf(dialog);
				     notePopup("done", choice, minutes, seconds)(dialog);
			     }));
		d.endPressed();
		QVERIFY(answers.allAnswered());
		QCOMPARE(question, QString("Clip 1 end at 00:05:00"));
		QVERIFY2(f.read(s.session().notesPath).contains(endLine.toUtf8() + "\r\n"),
			 f.read(s.session().notesPath).constData());
	}

	// The clip is closed under the popup in these rows, and the end stays at the 20 s of the
	// press. The typed note fills an end that has none, but does not replace one given in the
	// meantime.
	void endWhileSomethingHappens_data()
	{
		QTest::addColumn<QString>("what");
		QTest::addColumn<QString>("expectedEndNote");
		QTest::addColumn<qint64>("expectedEndMs");
		QTest::newRow("hotkey closes it") << "hotkey"
						  << "typed" << qint64(20000);
		QTest::newRow("hotkey closes it, note given") << "hotkey with note"
							      << "hotkey note" << qint64(20000);
		// A stop by itself leaves an open clip with an unknown end, so the 20 s here come from
		// saving the popup.
		QTest::newRow("recording stops") << "stop"
						 << "typed" << qint64(20000);
	}
	void endWhileSomethingHappens()
	{
		QFETCH(QString, what);
		QFETCH(QString, expectedEndNote);
		QFETCH(qint64, expectedEndMs);
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		startClip(s, 1000, TimeQuality::Exact, "a", QString());
		f.setSeconds(20);
		ModalAnswer answers;
		answers.then("NoteDialog", notePopup("typed", QString(), -1, -1, [&] {
				     if (what == "stop") {
					     s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
					     return;
				     }
				     pressEnd(s);
				     if (what == "hotkey with note") {
					     // Edited as a copy and handed back through reshape, so the session itself
					     // makes the change to marker 1.
					     Marker noted = *s.session().findMarker(1);
					     noted.end.note = "hotkey note";
					     reshape(s, 1, noted);
				     }
			     }));
		d.endPressed();
		QVERIFY(answers.allAnswered());
		const Marker &clip = *s.session().findMarker(1);
		QVERIFY(!clip.open);
		QCOMPARE(clip.end.note, expectedEndNote);
		QCOMPARE(clip.end.ms, expectedEndMs);
	}

	// With no clip open, END makes a whole clip at once, and the popup asks for its start. The
	// empty choice in the first row checks that "Don't know" is what the dialog preselects.
	void endWithoutOpenClip_data()
	{
		QTest::addColumn<QString>("choice");
		QTest::addColumn<int>("minutes");
		QTest::addColumn<int>("seconds");
		QTest::addColumn<QString>("startLine");
		QTest::newRow("don't know (preselected)")
			<< "" << -1 << -1 << "  START   ??:??:??   (START was not pressed)";
		QTest::newRow("started earlier")
			<< "It started earlier" << 1 << 0 << "  START  ~00:04:00   (START was not pressed)";
		// Unlike the start popup, zero minutes and seconds keep the ~ here: START was not pressed,
		// so even a start equal to the press time is an estimate.
		QTest::newRow("earlier by nothing")
			<< "It started earlier" << 0 << 0 << "  START  ~00:05:00   (START was not pressed)";
	}
	void endWithoutOpenClip()
	{
		QFETCH(QString, choice);
		QFETCH(int, minutes);
		QFETCH(int, seconds);
		QFETCH(QString, startLine);
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		f.setSeconds(300);
		ModalAnswer answers;
		answers.then("NoteDialog", notePopup("goal", choice, minutes, seconds));
		d.endPressed();
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().first().title, QString("Clip end"));
		const QByteArray text = f.read(s.session().notesPath);
		// The end is the exact press time in the three rows; the answer moves only the start.
		QVERIFY2(text.contains(startLine.toUtf8() + "\r\n  END     00:05:00   goal\r\n"), text.constData());
		QVERIFY(!s.session().openClip());
	}

	// The mark is pressed at 180 s and saved at 220 s, so 00:03:00 or 00:03:40 in the notes tells
	// which moment was taken. With time on save the question names no time, as none is known yet.
	void markAndTimeOnSave_data()
	{
		QTest::addColumn<bool>("timeOnSave");
		QTest::addColumn<QString>("question");
		QTest::addColumn<QString>("line");
		QTest::newRow("time of the press") << false << "Mark at 00:03:00"
						   << "  AT      00:03:00   chat";
		QTest::newRow("time of the save") << true << "Mark (the time is taken when you click Save)"
						  << "  AT      00:03:40   chat";
	}
	void markAndTimeOnSave()
	{
		QFETCH(bool, timeOnSave);
		QFETCH(QString, question);
		QFETCH(QString, line);
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.find<QCheckBox>("timeOnSave")->setChecked(timeOnSave);
		f.startRecording();
		f.setSeconds(180);
		ModalAnswer answers;
		QString asked;
		answers.then("NoteDialog", ModalAnswer::with<NoteDialog>([&](NoteDialog *dialog) {
				     asked = questionOf(dialog);
				     // The clock moves on in the hook, before notePopup clicks Save. Moved after
				     // the press had returned, it would make no difference to either row.
				     notePopup("chat", QString(), -1, -1, [&] { f.setSeconds(220); })(dialog);
			     }));
		d.markPressed();
		QVERIFY(answers.allAnswered());
		QCOMPARE(asked, question);
		QVERIFY(f.read(s.session().notesPath).contains(line.toUtf8() + "\r\n"));
	}

	// With time-on-save, each Save takes its own time.
	void timeOnSaveAcrossTwoPopups()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		s.setTimeOnSave(true);
		f.startRecording();
		startClip(s, 0, TimeQuality::Exact, "a", QString());
		f.setSeconds(100);
		ModalAnswer answers;
		// The press at 100 s must appear nowhere: the old clip ends at the first Save, 110 s, and
		// the new one starts at the second, 120 s.
		answers.then("QMessageBox", ModalAnswer::click("It already ended"))
			.then("NoteDialog", notePopup("", "It ended just now", -1, -1, [&] { f.setSeconds(110); }))
			.then("NoteDialog", notePopup("b", QString(), -1, -1, [&] { f.setSeconds(120); }));
		d.startPressed();
		QVERIFY(answers.allAnswered());
		QCOMPARE(s.session().findMarker(1)->end.ms, qint64(110000));
		QCOMPARE(s.session().findMarker(2)->start.ms, qint64(120000));
	}

	// The session changes while a popup is open: what was typed is kept. An
	// ended session takes the answer at its press time; a session that took
	// its place takes it with a time only when that time belongs to it.
	void popupAnswerOutlivesTheSession_data()
	{
		QTest::addColumn<QString>("flow");
		QTest::addColumn<QString>("change");
		QTest::addColumn<bool>("timeOnSave");
		QTest::addColumn<QString>("expectedLines");
		QTest::addColumn<QString>("expectedMessage");
		// %1 is filled in by each row with the name the marker has in the session that took the
		// answer.
		const QString ended = "The session ended while the popup was open. %1 was saved in it.";
		const QString unknown = "The session changed while the popup was open. %1 was saved in the new one, "
					"with an unknown time.";
		const QString known = "The session changed while the popup was open. %1 was saved in the new one.";
		const QString previous = "(pressed at 00:01:00 in the previous session)";
		QTest::newRow("mark, stop") << "mark"
					    << "stop" << false << "  AT      00:01:00   kept" << ended.arg("Mark 1");
		// The press time belongs to the file before the split and has no place in the new one. The
		// new notes give the time as unknown and keep the old press time as a remark.
		QTest::newRow("mark, split")
			<< "mark"
			<< "split" << false << "  AT      ??:??:??   kept  " + previous << unknown.arg("Mark 1");
		// The new file begins at 70 s on the fixture's clock and Save comes at 75 s, so the time
		// is 00:00:05 and belongs to the new session.
		QTest::newRow("mark, split, time on save")
			<< "mark"
			<< "split" << true << "  AT      00:00:05   kept" << known.arg("Mark 1");
		// A start saved into an ended session cannot stay open, so the clip is closed with an
		// unknown end.
		QTest::newRow("start, stop")
			<< "start"
			<< "stop" << false
			<< "  START   00:01:00   kept\r\n  END     ??:??:??   (the session ended before END was pressed)"
			<< ended.arg("Clip 1");
		QTest::newRow("start, split")
			<< "start"
			<< "split" << false
			<< "  START   ??:??:??   kept  " + previous + "\r\n  END     --:--:--   (clip still open)"
			<< unknown.arg("Clip 1");
		// A clip open at the split goes on in the new file from 0:00, and the typed end goes to
		// that continued clip, not to one made anew.
		QTest::newRow("end of open clip, split")
			<< "end"
			<< "split" << false
			<< "  START   00:00:00   (continued from the previous file)\r\n  END     ??:??:??   kept  " +
				   previous
			<< unknown.arg("Clip 1");
		QTest::newRow("end of open clip, split, time on save")
			<< "end"
			<< "split" << true
			<< "  START   00:00:00   (continued from the previous file)\r\n  END     00:00:05   kept"
			<< known.arg("Clip 1");
		// No clip is open here, so the popup would make a whole clip. It is made in the new
		// recording with both times unknown.
		QTest::newRow("end without start, new recording")
			<< "end"
			<< "new recording" << false
			<< "  START   ??:??:??   (START was not pressed)\r\n  END     ??:??:??   kept  " + previous
			<< unknown.arg("Clip 1");
	}
	void popupAnswerOutlivesTheSession()
	{
		QFETCH(QString, flow);
		QFETCH(QString, change);
		QFETCH(bool, timeOnSave);
		QFETCH(QString, expectedLines);
		QFETCH(QString, expectedMessage);
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		s.setTimeOnSave(timeOnSave);
		f.startRecording("a.mkv");
		// Only the split rows of the end flow need an open clip. The row with a new recording
		// presses END without one.
		if (flow == "end" && change == "split")
			startClip(s, 10000, TimeQuality::Exact, QString(), QString());
		f.setSeconds(60);

		// Runs in the open popup, after the press at 60 s: the session changes at 70 s, and the
		// clock stands at 75 s when Save is clicked.
		auto changeTheSession = [&] {
			f.setSeconds(70);
			if (change == "split") {
				const QByteArray next = f.path("b.mkv").toUtf8();
				fake::emitFileChanged(f.output, &next);
				// Lets work that the file change has queued run now, so that the split is dealt
				// with before the popup is saved.
				QCoreApplication::processEvents();
			} else {
				s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
				if (change == "new recording")
					f.startRecording("c.mkv");
			}
			f.setSeconds(75);
		};
		ModalAnswer answers;
		answers.then("NoteDialog", notePopup("kept", QString(), -1, -1, changeTheSession));
		if (flow == "mark")
			d.markPressed();
		else if (flow == "start")
			d.startPressed();
		else
			d.endPressed();
		QVERIFY(answers.allAnswered());

		// The path is read after the press, so it is that of the session which took the answer:
		// the new one after a split or a new recording, the ended one after a stop.
		const QByteArray text = f.read(s.session().notesPath);
		// The line ends on both sides make this a match of whole lines.
		QVERIFY2(text.contains("\r\n" + expectedLines.toUtf8() + "\r\n"), text.constData());
		QCOMPARE(f.find<QLabel>("message")->text(), expectedMessage);
	}

private:
	// The fixture's clock counts seconds and formatTime takes milliseconds: 570.0 becomes 570000.
	static QString formatTimeText(double seconds) { return formatTime(qint64(seconds * 1000)); }
};

QTEST_MAIN(PanelFlowsTest)
#include "test-panel-flows.moc"
