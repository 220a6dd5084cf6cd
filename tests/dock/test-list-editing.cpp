#include "tests/dock/dock-fixture.hpp"
#include "dialogs/edit-dialog.hpp"
#include "tests/support/modal-answer.hpp"
#include "dialogs/point-editor.hpp"
#include "dialogs/session-notes-dialog.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVariantAnimation>

using namespace tallyhook;

namespace {

// The note field of the editor titled `title` ("Start", "End", "Moment").
QLineEdit *noteFieldOf(EditDialog *dialog, const QString &title)
{
	for (PointEditor *editor : dialog->findChildren<PointEditor *>()) {
		if (editor->title() != title)
			continue;
		for (QLineEdit *edit : editor->findChildren<QLineEdit *>()) {
			if (edit->placeholderText().isEmpty())
				return edit;
		}
	}
	return nullptr;
}

} // namespace

class ListEditingTest : public QObject {
	Q_OBJECT

private slots:
	void editEndNoteKeepsRowCurrent()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		startClip(s, 1000, TimeQuality::Exact, "a", QString());
		closeClip(s, s.session().openClip()->id, 5000, TimeQuality::Exact, QString(), QString());
		addMark(s, 9000, "m");
		f.selectMarker(1);
		ModalAnswer answers;
		answers.then("EditDialog", ModalAnswer::with<EditDialog>([](EditDialog *dialog) {
				     noteFieldOf(dialog, "End")->setText("the end");
				     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
			     }));
		f.find<QPushButton>("edit")->click();
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().first().title, QString("Edit Clip 1"));
		QCOMPARE(s.session().findMarker(1)->end.note, QString("the end"));
		QCOMPARE(f.currentId(), 1);
		QCOMPARE(f.list()->currentIndex().siblingAtColumn(3).data().toString(),
			 QString::fromUtf8("a \u2192 the end"));
		QVERIFY(f.read(s.session().notesPath).contains("  END     00:00:05   the end\r\n"));
	}

	void openClipTurnedIntoMark()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		startClip(s, 1000, TimeQuality::Exact, "a", QString());
		QCOMPARE(f.find<QVariantAnimation>("endPulse")->state(), QAbstractAnimation::Running);
		f.selectMarker(1);
		ModalAnswer answers;
		answers.then("EditDialog", ModalAnswer::with<EditDialog>([](EditDialog *dialog) {
				     QComboBox *type = dialog->findChildren<QComboBox *>().first();
				     type->setCurrentIndex(type->findData(int(MarkerType::Mark)));
				     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
			     }));
		d.editSelected();
		QVERIFY(answers.allAnswered());
		const Marker &m = *s.session().findMarker(1);
		QCOMPARE(m.type, MarkerType::Mark);
		QVERIFY(!m.open);
		QCOMPARE(m.end, TimePoint());
		QCOMPARE(f.find<QVariantAnimation>("endPulse")->state(), QAbstractAnimation::Stopped);
		QVERIFY(f.find<QPushButton>("start")->isEnabled());
	}

	// The END hotkey closes the clip while its edit dialog is open.
	void clipClosedDuringEditStaysClosed()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		startClip(s, 1000, TimeQuality::Exact, "a", QString());
		f.setSeconds(8);
		f.selectMarker(1);
		ModalAnswer answers;
		answers.then("EditDialog", ModalAnswer::with<EditDialog>([&](EditDialog *dialog) {
				     pressEnd(s);
				     noteFieldOf(dialog, "Start")->setText("edited");
				     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
			     }));
		d.editSelected();
		QVERIFY(answers.allAnswered());
		const Marker &m = *s.session().findMarker(1);
		QVERIFY(!m.open);
		QCOMPARE(m.start.note, QString("edited"));
		QCOMPARE(m.end.quality, TimeQuality::Exact); // the hotkey's end is not lost
		QCOMPARE(m.end.ms, qint64(8000));
	}

	void deleteFromDialogRenumbers()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, "one");
		addMark(s, 2000, "two");
		f.selectMarker(1);
		ModalAnswer answers;
		answers.then("EditDialog", ModalAnswer::click("Delete"))
			.then("QMessageBox", ModalAnswer::click(QDialogButtonBox::Yes));
		d.editSelected();
		QVERIFY(answers.allAnswered());
		QVERIFY(!s.session().findMarker(1));
		QCOMPARE(s.session().markerLabel(*s.session().findMarker(2)), QString("Mark 1"));
		QVERIFY(!f.read(s.session().notesPath).contains("one"));
	}

	void deleteButton_data()
	{
		QTest::addColumn<bool>("yes");
		QTest::newRow("no") << false;
		QTest::newRow("yes") << true;
	}
	void deleteButton()
	{
		QFETCH(bool, yes);
		DockFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, "one");
		f.selectMarker(1);
		ModalAnswer answers;
		answers.then("QMessageBox", ModalAnswer::click(yes ? QDialogButtonBox::Yes : QDialogButtonBox::No));
		f.find<QPushButton>("delete")->click();
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().first().text, QString("Delete Mark 1? This cannot be undone."));
		QCOMPARE(s.session().markers.isEmpty(), yes);
		QCOMPARE(f.currentId() == 0, yes);
		QCOMPARE(f.find<QPushButton>("edit")->isEnabled(), !yes);
		QCOMPARE(f.find<QPushButton>("delete")->isEnabled(), !yes);
	}

	// A split during the dialog starts a new session whose ids begin at 1 again:
	// nothing of the answer may reach it.
	void answersDroppedAfterANewSession_data()
	{
		QTest::addColumn<QString>("what");
		QTest::newRow("edit") << "edit";
		QTest::newRow("delete") << "delete";
		QTest::newRow("session notes") << "notes";
	}
	void answersDroppedAfterANewSession()
	{
		QFETCH(QString, what);
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording("a.mkv");
		addMark(s, 1000, "old");
		f.selectMarker(1);
		const auto split = [&] {
			splitRecording(f.session(), f.output, f.path("b.mkv"), 300);
			addMark(s, 2000, "new");
		};

		ModalAnswer answers;
		if (what == "edit") {
			answers.then("EditDialog", ModalAnswer::with<EditDialog>([&](EditDialog *dialog) {
					     split();
					     noteFieldOf(dialog, "Moment")->setText("changed");
					     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
				     }));
			d.editSelected();
		} else if (what == "delete") {
			answers.then("QMessageBox", ModalAnswer::with<QMessageBox>([&](QMessageBox *box) {
					     split();
					     box->button(QMessageBox::Yes)->click();
				     }));
			d.deleteSelected();
		} else {
			answers.then("SessionNotesDialog",
				     ModalAnswer::with<SessionNotesDialog>([&](SessionNotesDialog *dialog) {
					     split();
					     dialog->findChildren<QPlainTextEdit *>().first()->setPlainText("changed");
					     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
				     }));
			d.editSessionNotes();
		}
		QVERIFY(answers.allAnswered());
		QCOMPARE(s.session().markers.size(), 1);
		QCOMPARE(s.session().markers.first().start.note, QString("new"));
		QCOMPARE(s.session().sessionNote, QString());
	}

	void sessionNotesAfterTheEnd()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		fake::setStreamingActive(true);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		addMark(s, 0, "x");
		fake::setStreamingActive(false);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STOPPED);
		QVERIFY(f.find<QPushButton>("sessionNotes")->isEnabled());
		QCOMPARE(f.find<QPushButton>("sessionNotes")->text(), QString("Stream notes"));
		ModalAnswer answers;
		answers.then("SessionNotesDialog",
			     ModalAnswer::with<SessionNotesDialog>([](SessionNotesDialog *dialog) {
				     const QList<QPlainTextEdit *> boxes = dialog->findChildren<QPlainTextEdit *>();
				     boxes.at(0)->setPlainText("\n  overall\n\n");
				     boxes.at(1)->setPlainText("good run\n\nmore later  ");
				     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
			     }));
		f.find<QPushButton>("sessionNotes")->click();
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().first().title, QString("Stream notes"));
		QCOMPARE(s.session().sessionNote, QString("overall"));
		const QByteArray text = f.read(s.session().notesPath);
		QVERIFY(text.contains("Stream note:\r\n  overall\r\n"));
		QVERIFY2(text.endsWith("\r\n\r\nClosing note:\r\n  good run\r\n  \r\n  more later\r\n"),
			 text.constData());
	}
};

QTEST_MAIN(ListEditingTest)
#include "test-list-editing.moc"
