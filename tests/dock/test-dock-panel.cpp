#include "dock-fixture.hpp"
#include "marker-builders.hpp"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTextDocument>
#include <QVariantAnimation>

#include "attention-colour.hpp"

Q_DECLARE_METATYPE(Marker)

namespace {

QStringList rowTexts(const QTreeWidgetItem *item)
{
	QStringList texts;
	for (int c = 0; c < 4; ++c)
		texts << item->text(c);
	return texts;
}

// The tooltip as the user reads it.
QString plainTip(const QString &tip)
{
	QTextDocument document;
	document.setHtml(tip);
	return document.toPlainText();
}

} // namespace

class DockPanelTest : public QObject {
	Q_OBJECT

private slots:
	void firstState()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		QCOMPARE(d.statusLabel->text(), QString("Not recording or streaming"));
		QVERIFY(d.statusLabel->font().bold());
		QCOMPARE(d.detailLabel->text(), QString("Start a recording or stream to add markers."));
		for (QPushButton *b : {d.startButton, d.endButton, d.markButton, d.sessionNotesButton, d.editButton,
				       d.deleteButton, d.openFileButton})
			QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
		QVERIFY(d.openFolderButton->isEnabled());
		QCOMPARE(d.sessionNotesButton->text(), QString("Recording notes"));
		QCOMPARE(d.markerTree->topLevelItemCount(), 0);
		QCOMPARE(d.markerTree->columnCount(), 4);
		QCOMPARE(d.markerTree->headerItem()->text(0), QString("Entry"));
		QCOMPARE(d.markerTree->headerItem()->text(3), QString("Note"));
		QCOMPARE(d.markerTree->header()->sectionResizeMode(1), QHeaderView::Fixed);
		QCOMPARE(d.markerTree->header()->sectionResizeMode(3), QHeaderView::Stretch);
		QCOMPARE(d.locationLabel->text(), QString("Notes are saved next to the recording."));
		QVERIFY(d.sameFolderAction->isChecked());
		QVERIFY(!d.customFolderAction->isChecked());
		QCOMPARE(d.customFolderAction->text(), QString("Choose a folder..."));
		QVERIFY(!d.timeOnSaveCheck->isChecked());
		QCOMPARE(d.endButton->styleSheet(), QString());
		QVERIFY(d.tickTimer->isActive());
		QCOMPARE(d.tickTimer->interval(), 250);
		QVERIFY(d.messageTimer->isSingleShot());

		d.timeOnSaveCheck->setChecked(true);
		QVERIFY(d.timeOnSave);
	}

	void statusLines_data()
	{
		QTest::addColumn<int>("kind");
		QTest::addColumn<bool>("active");
		QTest::addColumn<bool>("paused");
		QTest::addColumn<bool>("withMarkers");
		QTest::addColumn<QString>("status");
		QTest::addColumn<QString>("detail");
		QTest::addColumn<QString>("notesButton");

		QTest::newRow("recording") << int(Recording) << true << false << false
					   << QString::fromUtf8("\u25CF REC  01:02:03") << "No clip open"
					   << "Recording notes";
		QTest::newRow("paused") << int(Recording) << true << true << false
					<< QString::fromUtf8("\u23F8 PAUSED  01:02:03") << "No clip open"
					<< "Recording notes";
		QTest::newRow("stream") << int(Stream) << true << false << false
					<< QString::fromUtf8("\u25CF LIVE  00:00:00  (stream only, not recording)")
					<< "No clip open"
					<< "Stream notes";
		QTest::newRow("ended with markers")
			<< int(Recording) << false << false << true << "Not recording or streaming"
			<< "Last session has ended. You can still fix notes in the list below."
			<< "Recording notes";
		QTest::newRow("ended empty") << int(Stream) << false << false << false << "Not recording or streaming"
					     << "Start a recording or stream to add markers."
					     << "Stream notes";
	}
	void statusLines()
	{
		QFETCH(int, kind);
		QFETCH(bool, active);
		QFETCH(bool, paused);
		QFETCH(bool, withMarkers);
		QFETCH(QString, status);
		QFETCH(QString, detail);
		QFETCH(QString, notesButton);

		DockFixture f;
		MarkerDock &d = *f.dock;
		d.session.kind = SessionKind(kind);
		d.session.active = active;
		d.session.notesPath = f.path("notes.txt");
		if (withMarkers)
			d.session.markers << marker(1, Mark, point(Exact, 1000, "x"));
		if (kind == Recording) {
			d.attachRecordingOutput(f.output);
			f.setSeconds(3723.4);
		}
		fake::setRecordingPaused(paused);
		d.refreshStatus();

		QCOMPARE(d.statusLabel->text(), status);
		QCOMPARE(d.detailLabel->text(), detail);
		QCOMPARE(d.startButton->isEnabled(), active);
		QCOMPARE(d.endButton->isEnabled(), active);
		QCOMPARE(d.markButton->isEnabled(), active);
		QVERIFY(d.sessionNotesButton->isEnabled());
		QCOMPARE(d.sessionNotesButton->text(), notesButton);
	}

	void manyHoursShowThreeDigits()
	{
		DockFixture f;
		f.startRecording();
		f.setSeconds(100 * 3600 + 5);
		f.dock->refreshStatus();
		QCOMPARE(f.dock->statusLabel->text(), QString::fromUtf8("\u25CF REC  100:00:05"));
	}

	void openClipPulsesEnd()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.session.markers << marker(1, Clip, point(Exact, 0), point(Exact, 1000));
		d.session.nextId = 3;
		d.startClip(600000, Estimated, QString(), QString());

		QCOMPARE(d.startButton->text(), QString("STARTED"));
		QVERIFY(!d.startButton->isEnabled());
		QCOMPARE(d.detailLabel->text(), QString("Clip 2 open since ~00:10:00"));
		QCOMPARE(d.endPulse->state(), QAbstractAnimation::Running);
		QCOMPARE(d.endPulse->duration(), 1800);
		QCOMPARE(d.endPulse->loopCount(), -1);
		QCOMPARE(d.endPulse->keyValueAt(0.5).value<QColor>(), QColor(200, 62, 52));
		QTRY_VERIFY(d.endButton->styleSheet().contains("background-color: #"));

		d.setEndPulseColor(QColor(140, 40, 40));
		QCOMPARE(d.endButton->styleSheet(),
			 QString("QPushButton { background-color: #8c2828; color: white; font-weight: bold; "
				 "border: 1px solid %1; border-radius: 4px; }")
				 .arg(QColor(140, 40, 40).lighter(140).name()));

		// A running pulse is not restarted by the next refresh.
		const int before = d.endPulse->currentTime();
		QTest::qWait(30);
		d.refreshStatus();
		QVERIFY(d.endPulse->currentTime() >= before);

		d.closeClip(d.session.openClip(), 700000, Exact, QString(), QString());
		QCOMPARE(d.endPulse->state(), QAbstractAnimation::Stopped);
		QCOMPARE(d.endButton->styleSheet(), QString());
		QCOMPARE(d.startButton->text(), QString("START"));
		QVERIFY(d.startButton->isEnabled());
	}

	void messagesStayEightSecondsAfterTheLast()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		d.showMessage("first");
		QCOMPARE(d.messageLabel->text(), QString("first"));
		QCOMPARE(d.messageTimer->interval(), 8000);
		QVERIFY(d.messageTimer->isActive());
		d.showMessage("second");
		QCOMPARE(d.messageLabel->text(), QString("second"));
		QVERIFY(d.messageTimer->remainingTime() > 7000);
		d.messageTimer->setInterval(1);
		d.messageTimer->start();
		QTRY_COMPARE(d.messageLabel->text(), QString());
	}

	void listRows_data()
	{
		QTest::addColumn<Marker>("m");
		QTest::addColumn<QStringList>("texts");
		QTest::addColumn<QString>("tip");
		// Columns 0..3 in the attention colour.
		QTest::addColumn<QList<bool>>("coloured");

		QTest::newRow("open clip") << marker(1, Clip, point(Exact, 60000, "go"), TimePoint(), true)
					   << QStringList{"Clip 1", "00:01:00", "(open)", "go"}
					   << "go\nDouble-click to edit." << QList<bool>{false, false, false, false};
		TimePoint goal = point(Exact, 1200000, "goal");
		QTest::newRow("unknown start, end note")
			<< marker(1, Clip, TimePoint(), goal)
			<< QStringList{QString::fromUtf8("\u26A0 Clip 1"), "??:??:??", "00:20:00", "goal"}
			<< "goal\nNeeds attention: no start\nDouble-click to edit."
			<< QList<bool>{true, true, false, false};
		QTest::newRow("estimated mark without note")
			<< marker(1, Mark, point(Estimated, 60000))
			<< QStringList{QString::fromUtf8("\u26A0 Mark 1"), "~00:01:00", "", "(no note)"}
			<< "(no note)\nNeeds attention: estimated, no note\nDouble-click to edit."
			<< QList<bool>{true, true, false, true};
		QTest::newRow("both notes")
			<< marker(1, Clip, point(Exact, 0, "kick"), point(Exact, 1000, "save"))
			<< QStringList{"Clip 1", "00:00:00", "00:00:01", QString::fromUtf8("kick \u2192 save")}
			<< QString::fromUtf8("kick \u2192 save\nDouble-click to edit.")
			<< QList<bool>{false, false, false, false};
		Marker estimatedEnd = marker(1, Clip, point(Exact, 0, "a"), point(Estimated, 5000));
		QTest::newRow("estimated end")
			<< estimatedEnd << QStringList{QString::fromUtf8("\u26A0 Clip 1"), "00:00:00", "~00:00:05", "a"}
			<< "a\nNeeds attention: estimated\nDouble-click to edit."
			<< QList<bool>{true, false, true, false};
		QTest::newRow("no end") << marker(1, Clip, point(Exact, 0, "a"))
					<< QStringList{QString::fromUtf8("\u26A0 Clip 1"), "00:00:00", "??:??:??", "a"}
					<< "a\nNeeds attention: no end\nDouble-click to edit."
					<< QList<bool>{true, false, true, false};
		QTest::newRow("reasons")
			<< marker(1, Clip, point(Estimated, 0, "x", "already in progress when START was pressed"),
				  point(Unknown, 0, QString(), "End was not pressed"))
			<< QStringList{QString::fromUtf8("\u26A0 Clip 1"), "~00:00:00", "??:??:??", "x"}
			<< "x\nStart: already in progress when START was pressed\nEnd: End was not pressed\n"
			   "Needs attention: no end, estimated\nDouble-click to edit."
			<< QList<bool>{true, true, true, false};
		// Whatever the note holds is shown as typed, markup included.
		const QString typed = QStringLiteral("<b>not bold</b> &amp;  two  blanks");
		QTest::newRow("markup in the note")
			<< marker(1, Mark, point(Exact, 0, typed)) << QStringList{"Mark 1", "00:00:00", "", typed}
			<< typed + "\nDouble-click to edit." << QList<bool>{false, false, false, false};
	}
	void listRows()
	{
		QFETCH(Marker, m);
		QFETCH(QStringList, texts);
		QFETCH(QString, tip);
		QFETCH(QList<bool>, coloured);

		DockFixture f;
		f.dock->session.markers << m;
		f.dock->rebuildList();
		QCOMPARE(f.dock->markerTree->topLevelItemCount(), 1);
		const QTreeWidgetItem *row = f.dock->markerTree->topLevelItem(0);
		QCOMPARE(rowTexts(row), texts);
		QCOMPARE(row->data(0, MarkerDock::markerIdRole).toInt(), m.id);
		const QColor attention = attentionColour(f.dock->markerTree->palette());
		for (int c = 0; c < 4; ++c) {
			QCOMPARE(plainTip(row->toolTip(c)), tip);
			QCOMPARE(row->foreground(c).color() == attention, coloured.at(c));
			QCOMPARE(row->foreground(c).style() != Qt::NoBrush, coloured.at(c));
		}
	}

	void latestOnTopAndCurrentRowKept()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.addMark(60000, "a");
		d.addMark(300000, "b");
		d.addMark(120000, "c");
		QCOMPARE(d.markerTree->topLevelItem(0)->text(3), QString("b"));
		QCOMPARE(d.markerTree->topLevelItem(2)->text(3), QString("a"));
		QVERIFY(!d.editButton->isEnabled());

		d.markerTree->setCurrentItem(d.markerTree->topLevelItem(1)); // "c", id 3
		QVERIFY(d.editButton->isEnabled());
		QVERIFY(d.deleteButton->isEnabled());
		d.addMark(30000, "d");
		QCOMPARE(d.markerTree->currentItem()->data(0, MarkerDock::markerIdRole).toInt(), 3);
		QVERIFY(d.editButton->isEnabled());

		d.session.markers.removeAt(2);
		d.commit();
		QVERIFY(!d.markerTree->currentItem());
		QVERIFY(!d.editButton->isEnabled());
		QVERIFY(!d.deleteButton->isEnabled());

		d.markerTree->setCurrentItem(d.markerTree->topLevelItem(0));
		d.markerTree->clearSelection();
		QVERIFY(!d.editButton->isEnabled());
	}
};

QTEST_MAIN(DockPanelTest)
#include "test-dock-panel.moc"
