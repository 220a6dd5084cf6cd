#include "dock-fixture.hpp"
#include "edit-dialog.hpp"
#include "modal-answer.hpp"
#include "point-editor.hpp"
#include "session-notes-dialog.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVariantAnimation>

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

void selectRowOf(MarkerDock &dock, int id)
{
	for (int i = 0; i < dock.markerTree->topLevelItemCount(); ++i) {
		QTreeWidgetItem *item = dock.markerTree->topLevelItem(i);
		if (item->data(0, MarkerDock::markerIdRole).toInt() == id)
			dock.markerTree->setCurrentItem(item);
	}
}

} // namespace

class ListEditingTest : public QObject {
	Q_OBJECT

private slots:
	void editEndNoteKeepsRowCurrent()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.startClip(1000, Exact, "a", QString());
		d.closeClip(d.session.openClip(), 5000, Exact, QString(), QString());
		d.addMark(9000, "m");
		selectRowOf(d, 1);
		ModalAnswer answers;
		answers.then("EditDialog", ModalAnswer::with<EditDialog>([](EditDialog *dialog) {
				     noteFieldOf(dialog, "End")->setText("the end");
				     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
			     }));
		d.editButton->click();
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().first().title, QString("Edit Clip 1"));
		QCOMPARE(d.session.findMarker(1)->end.note, QString("the end"));
		QCOMPARE(d.markerTree->currentItem()->data(0, MarkerDock::markerIdRole).toInt(), 1);
		QCOMPARE(d.markerTree->currentItem()->text(3), QString::fromUtf8("a \u2192 the end"));
		QVERIFY(f.read(d.session.notesPath).contains("  END     00:00:05   the end\r\n"));
	}

	void openClipTurnedIntoMark()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.startClip(1000, Exact, "a", QString());
		QCOMPARE(d.endPulse->state(), QAbstractAnimation::Running);
		selectRowOf(d, 1);
		ModalAnswer answers;
		answers.then("EditDialog", ModalAnswer::with<EditDialog>([](EditDialog *dialog) {
				     QComboBox *type = dialog->findChildren<QComboBox *>().first();
				     type->setCurrentIndex(type->findData(int(Mark)));
				     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
			     }));
		d.editSelected();
		QVERIFY(answers.allAnswered());
		const Marker &m = *d.session.findMarker(1);
		QCOMPARE(m.type, Mark);
		QVERIFY(!m.open);
		QCOMPARE(m.end, TimePoint());
		QCOMPARE(d.endPulse->state(), QAbstractAnimation::Stopped);
		QVERIFY(d.startButton->isEnabled());
	}

	// The END hotkey closes the clip while its edit dialog is open.
	void clipClosedDuringEditStaysClosed()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.startClip(1000, Exact, "a", QString());
		f.setSeconds(8);
		selectRowOf(d, 1);
		ModalAnswer answers;
		answers.then("EditDialog", ModalAnswer::with<EditDialog>([&](EditDialog *dialog) {
				     d.hotkeyEnd();
				     noteFieldOf(dialog, "Start")->setText("edited");
				     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
			     }));
		d.editSelected();
		QVERIFY(answers.allAnswered());
		const Marker &m = *d.session.findMarker(1);
		QVERIFY(!m.open);
		QCOMPARE(m.start.note, QString("edited"));
		QCOMPARE(m.end.quality, Exact); // the hotkey's end is not lost
		QCOMPARE(m.end.ms, qint64(8000));
	}

	void deleteFromDialogRenumbers()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.addMark(1000, "one");
		d.addMark(2000, "two");
		selectRowOf(d, 1);
		ModalAnswer answers;
		answers.then("EditDialog", ModalAnswer::click("Delete"))
			.then("QMessageBox", ModalAnswer::click(QDialogButtonBox::Yes));
		d.editSelected();
		QVERIFY(answers.allAnswered());
		QVERIFY(!d.session.findMarker(1));
		QCOMPARE(d.session.markerLabel(*d.session.findMarker(2)), QString("Mark 1"));
		QVERIFY(!f.read(d.session.notesPath).contains("one"));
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
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.addMark(1000, "one");
		selectRowOf(d, 1);
		ModalAnswer answers;
		answers.then("QMessageBox", ModalAnswer::click(yes ? QDialogButtonBox::Yes : QDialogButtonBox::No));
		d.deleteButton->click();
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().first().text, QString("Delete Mark 1? This cannot be undone."));
		QCOMPARE(d.session.markers.isEmpty(), yes);
		QCOMPARE(d.markerTree->currentItem() == nullptr, yes);
		QCOMPARE(d.editButton->isEnabled(), !yes);
		QCOMPARE(d.deleteButton->isEnabled(), !yes);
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
		f.startRecording("a.mkv");
		d.addMark(1000, "old");
		selectRowOf(d, 1);
		const auto split = [&] {
			d.splitRecordingFile(f.path("b.mkv"), 300);
			d.addMark(2000, "new");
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
		QCOMPARE(d.session.markers.size(), 1);
		QCOMPARE(d.session.markers.first().start.note, QString("new"));
		QCOMPARE(d.session.sessionNote, QString());
	}

	void sessionNotesAfterTheEnd()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		fake::setStreamingActive(true);
		d.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		d.addMark(0, "x");
		fake::setStreamingActive(false);
		d.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STOPPED);
		QVERIFY(d.sessionNotesButton->isEnabled());
		QCOMPARE(d.sessionNotesButton->text(), QString("Stream notes"));
		ModalAnswer answers;
		answers.then("SessionNotesDialog",
			     ModalAnswer::with<SessionNotesDialog>([](SessionNotesDialog *dialog) {
				     const QList<QPlainTextEdit *> boxes = dialog->findChildren<QPlainTextEdit *>();
				     boxes.at(0)->setPlainText("\n  overall\n\n");
				     boxes.at(1)->setPlainText("good run\n\nmore later  ");
				     ModalAnswer::click(QDialogButtonBox::Save)(dialog);
			     }));
		d.sessionNotesButton->click();
		QVERIFY(answers.allAnswered());
		QCOMPARE(answers.seen().first().title, QString("Stream notes"));
		QCOMPARE(d.session.sessionNote, QString("overall"));
		const QByteArray text = f.read(d.session.notesPath);
		QVERIFY(text.contains("Stream note:\r\n  overall\r\n"));
		QVERIFY2(text.endsWith("\r\n\r\nClosing note:\r\n  good run\r\n  \r\n  more later\r\n"),
			 text.constData());
	}
};

QTEST_MAIN(ListEditingTest)
#include "test-list-editing.moc"
