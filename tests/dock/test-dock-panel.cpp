#include "tests/dock/dock-fixture.hpp"
#include "tests/support/marker-builders.hpp"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QVariantAnimation>

#include "dock/attention-colour.hpp"

using namespace tallyhook;

Q_DECLARE_METATYPE(Marker)

namespace {

QStringList rowTexts(const DockFixture &f, int row)
{
	QStringList texts;
	for (int c = 0; c < 4; ++c)
		texts << f.text(row, c);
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
		MarkerSession &s = f.session();
		QCOMPARE(f.find<QLabel>("status")->text(), QString("Not recording or streaming"));
		QVERIFY(f.find<QLabel>("status")->font().bold());
		QCOMPARE(f.find<QLabel>("detail")->text(), QString("Start a recording or stream to add markers."));
		for (QPushButton *b :
		     {f.find<QPushButton>("start"), f.find<QPushButton>("end"), f.find<QPushButton>("mark"),
		      f.find<QPushButton>("sessionNotes"), f.find<QPushButton>("edit"), f.find<QPushButton>("delete"),
		      f.find<QPushButton>("openFile")})
			QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
		QVERIFY(f.find<QPushButton>("openFolder")->isEnabled());
		QCOMPARE(f.find<QPushButton>("sessionNotes")->text(), QString("Recording notes"));
		QCOMPARE(f.rowCount(), 0);
		QCOMPARE(f.list()->model()->columnCount(), 4);
		QCOMPARE(f.list()->model()->headerData(0, Qt::Horizontal).toString(), QString("Entry"));
		QCOMPARE(f.list()->model()->headerData(3, Qt::Horizontal).toString(), QString("Note"));
		QCOMPARE(f.list()->header()->sectionResizeMode(1), QHeaderView::Fixed);
		QCOMPARE(f.list()->header()->sectionResizeMode(3), QHeaderView::Stretch);
		QCOMPARE(f.find<QLabel>("location")->text(), QString("Notes are saved next to the recording."));
		QVERIFY(f.find<QAction>("sameFolder")->isChecked());
		QVERIFY(!f.find<QAction>("customFolder")->isChecked());
		QCOMPARE(f.find<QAction>("customFolder")->text(), QString("Choose a folder..."));
		QVERIFY(!f.find<QCheckBox>("timeOnSave")->isChecked());
		QCOMPARE(f.find<QPushButton>("end")->styleSheet(), QString());
		QVERIFY(f.find<QTimer>("tick")->isActive());
		QCOMPARE(f.find<QTimer>("tick")->interval(), 250);
		QVERIFY(f.find<QTimer>("messageTimer")->isSingleShot());

		f.find<QCheckBox>("timeOnSave")->setChecked(true);
		QVERIFY(s.settings().timeOnSave());
	}

	// OBS closing ends the session; the clock line stops ticking.
	void exitStopsTheTick()
	{
		DockFixture f;
		f.startRecording();
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_EXIT);
		QVERIFY(!f.find<QTimer>("tick")->isActive());
		QCOMPARE(f.find<QLabel>("status")->text(), QString("Not recording or streaming"));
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

		QTest::newRow("recording") << int(SessionKind::Recording) << true << false << false
					   << QString::fromUtf8("\u25CF REC  01:02:03") << "No clip open"
					   << "Recording notes";
		QTest::newRow("paused") << int(SessionKind::Recording) << true << true << false
					<< QString::fromUtf8("\u23F8 PAUSED  01:02:03") << "No clip open"
					<< "Recording notes";
		QTest::newRow("stream") << int(SessionKind::Stream) << true << false << false
					<< QString::fromUtf8("\u25CF LIVE  00:00:00  (stream only, not recording)")
					<< "No clip open"
					<< "Stream notes";
		QTest::newRow("ended with markers")
			<< int(SessionKind::Recording) << false << false << true << "Not recording or streaming"
			<< "Last session has ended. You can still fix notes in the list below."
			<< "Recording notes";
		QTest::newRow("ended empty")
			<< int(SessionKind::Stream) << false << false << false << "Not recording or streaming"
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
		MarkerSession &s = f.session();
		const bool recording = SessionKind(kind) == SessionKind::Recording;
		if (recording) {
			f.startRecording();
		} else {
			fake::setStreamingActive(true);
			s.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		}
		if (withMarkers)
			addMark(s, 1000, "x");
		if (!active) {
			fake::setRecordingActive(false);
			fake::setStreamingActive(false);
			s.handleFrontendEvent(recording ? OBS_FRONTEND_EVENT_RECORDING_STOPPED
							: OBS_FRONTEND_EVENT_STREAMING_STOPPED);
		} else if (recording) {
			f.setSeconds(3723.4);
		}
		fake::setRecordingPaused(paused);
		d.refreshStatus();

		QCOMPARE(f.find<QLabel>("status")->text(), status);
		QCOMPARE(f.find<QLabel>("detail")->text(), detail);
		QCOMPARE(f.find<QPushButton>("start")->isEnabled(), active);
		QCOMPARE(f.find<QPushButton>("end")->isEnabled(), active);
		QCOMPARE(f.find<QPushButton>("mark")->isEnabled(), active);
		QVERIFY(f.find<QPushButton>("sessionNotes")->isEnabled());
		QCOMPARE(f.find<QPushButton>("sessionNotes")->text(), notesButton);
	}

	void manyHoursShowThreeDigits()
	{
		DockFixture f;
		f.startRecording();
		f.setSeconds(100 * 3600 + 5);
		f.dock->refreshStatus();
		QCOMPARE(f.find<QLabel>("status")->text(), QString::fromUtf8("\u25CF REC  100:00:05"));
	}

	void openClipPulsesEnd()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		addMarker(s,
			  marker(0, MarkerType::Clip, point(TimeQuality::Exact, 0), point(TimeQuality::Exact, 1000)));
		startClip(s, 600000, TimeQuality::Estimated, QString(), QString());

		QCOMPARE(f.find<QPushButton>("start")->text(), QString("STARTED"));
		QVERIFY(!f.find<QPushButton>("start")->isEnabled());
		QCOMPARE(f.find<QLabel>("detail")->text(), QString("Clip 2 open since ~00:10:00"));
		QCOMPARE(f.find<QVariantAnimation>("endPulse")->state(), QAbstractAnimation::Running);
		QCOMPARE(f.find<QVariantAnimation>("endPulse")->duration(), 1800);
		QCOMPARE(f.find<QVariantAnimation>("endPulse")->loopCount(), -1);
		QCOMPARE(f.find<QVariantAnimation>("endPulse")->keyValueAt(0.5).value<QColor>(), QColor(200, 62, 52));
		QTRY_VERIFY(f.find<QPushButton>("end")->styleSheet().contains("background-color: #"));

		QVariantAnimation *pulse = f.find<QVariantAnimation>("endPulse");
		pulse->pause();
		pulse->setCurrentTime(0);
		QCOMPARE(pulse->currentValue().value<QColor>(), QColor(140, 40, 40));
		QCOMPARE(f.find<QPushButton>("end")->styleSheet(),
			 QString("QPushButton { background-color: #8c2828; color: white; font-weight: bold; "
				 "border: 1px solid %1; border-radius: 4px; }")
				 .arg(QColor(140, 40, 40).lighter(140).name()));

		// A running pulse is not restarted by the next refresh.
		pulse->resume();
		const int before = f.find<QVariantAnimation>("endPulse")->currentTime();
		QTest::qWait(30);
		d.refreshStatus();
		QVERIFY(f.find<QVariantAnimation>("endPulse")->currentTime() >= before);

		closeClip(s, s.session().openClip()->id, 700000, TimeQuality::Exact, QString(), QString());
		QCOMPARE(f.find<QVariantAnimation>("endPulse")->state(), QAbstractAnimation::Stopped);
		QCOMPARE(f.find<QPushButton>("end")->styleSheet(), QString());
		QCOMPARE(f.find<QPushButton>("start")->text(), QString("START"));
		QVERIFY(f.find<QPushButton>("start")->isEnabled());
	}

	void messagesStayEightSecondsAfterTheLast()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		d.showMessage("first");
		QCOMPARE(f.find<QLabel>("message")->text(), QString("first"));
		QCOMPARE(f.find<QTimer>("messageTimer")->interval(), 8000);
		QVERIFY(f.find<QTimer>("messageTimer")->isActive());
		d.showMessage("second");
		QCOMPARE(f.find<QLabel>("message")->text(), QString("second"));
		QVERIFY(f.find<QTimer>("messageTimer")->remainingTime() > 7000);
		f.find<QTimer>("messageTimer")->setInterval(1);
		f.find<QTimer>("messageTimer")->start();
		QTRY_COMPARE(f.find<QLabel>("message")->text(), QString());
	}

	void listRows_data()
	{
		QTest::addColumn<Marker>("m");
		QTest::addColumn<QStringList>("texts");
		QTest::addColumn<QString>("tip");
		// Columns 0..3 in the attention colour.
		QTest::addColumn<QList<bool>>("coloured");

		QTest::newRow("open clip")
			<< marker(1, MarkerType::Clip, point(TimeQuality::Exact, 60000, "go"), TimePoint(), true)
			<< QStringList{"Clip 1", "00:01:00", "(open)", "go"} << "go\nDouble-click to edit."
			<< QList<bool>{false, false, false, false};
		TimePoint goal = point(TimeQuality::Exact, 1200000, "goal");
		QTest::newRow("unknown start, end note")
			<< marker(1, MarkerType::Clip, TimePoint(), goal)
			<< QStringList{QString::fromUtf8("\u26A0 Clip 1"), "??:??:??", "00:20:00", "goal"}
			<< "goal\nNeeds attention: no start\nDouble-click to edit."
			<< QList<bool>{true, true, false, false};
		QTest::newRow("estimated mark without note")
			<< marker(1, MarkerType::Mark, point(TimeQuality::Estimated, 60000))
			<< QStringList{QString::fromUtf8("\u26A0 Mark 1"), "~00:01:00", "", "(no note)"}
			<< "(no note)\nNeeds attention: estimated, no note\nDouble-click to edit."
			<< QList<bool>{true, true, false, true};
		QTest::newRow("both notes")
			<< marker(1, MarkerType::Clip, point(TimeQuality::Exact, 0, "kick"),
				  point(TimeQuality::Exact, 1000, "save"))
			<< QStringList{"Clip 1", "00:00:00", "00:00:01", QString::fromUtf8("kick \u2192 save")}
			<< QString::fromUtf8("kick \u2192 save\nDouble-click to edit.")
			<< QList<bool>{false, false, false, false};
		Marker estimatedEnd = marker(1, MarkerType::Clip, point(TimeQuality::Exact, 0, "a"),
					     point(TimeQuality::Estimated, 5000));
		QTest::newRow("estimated end")
			<< estimatedEnd << QStringList{QString::fromUtf8("\u26A0 Clip 1"), "00:00:00", "~00:00:05", "a"}
			<< "a\nNeeds attention: estimated\nDouble-click to edit."
			<< QList<bool>{true, false, true, false};
		QTest::newRow("no end") << marker(1, MarkerType::Clip, point(TimeQuality::Exact, 0, "a"))
					<< QStringList{QString::fromUtf8("\u26A0 Clip 1"), "00:00:00", "??:??:??", "a"}
					<< "a\nNeeds attention: no end\nDouble-click to edit."
					<< QList<bool>{true, false, true, false};
		QTest::newRow("reasons")
			<< marker(1, MarkerType::Clip,
				  point(TimeQuality::Estimated, 0, "x", "already in progress when START was pressed"),
				  point(TimeQuality::Unknown, 0, QString(), "End was not pressed"))
			<< QStringList{QString::fromUtf8("\u26A0 Clip 1"), "~00:00:00", "??:??:??", "x"}
			<< "x\nStart: already in progress when START was pressed\nEnd: End was not pressed\n"
			   "Needs attention: no end, estimated\nDouble-click to edit."
			<< QList<bool>{true, true, true, false};
		// Whatever the note holds is shown as typed, markup included.
		const QString typed = QStringLiteral("<b>not bold</b> &amp;  two  blanks");
		QTest::newRow("markup in the note")
			<< marker(1, MarkerType::Mark, point(TimeQuality::Exact, 0, typed))
			<< QStringList{"Mark 1", "00:00:00", "", typed} << typed + "\nDouble-click to edit."
			<< QList<bool>{false, false, false, false};
	}
	void listRows()
	{
		QFETCH(Marker, m);
		QFETCH(QStringList, texts);
		QFETCH(QString, tip);
		QFETCH(QList<bool>, coloured);

		DockFixture f;
		f.startRecording();
		const int id = addMarker(f.session(), m);
		QCOMPARE(f.rowCount(), 1);
		QCOMPARE(rowTexts(f, 0), texts);
		QCOMPARE(f.cell(0).data(markerIdRole).toInt(), id);
		const QColor attention = attentionColour(f.list()->palette());
		for (int c = 0; c < 4; ++c) {
			const QBrush foreground = f.cell(0, c).data(Qt::ForegroundRole).value<QBrush>();
			QCOMPARE(plainTip(f.cell(0, c).data(Qt::ToolTipRole).toString()), tip);
			QCOMPARE(foreground.color() == attention, coloured.at(c));
			QCOMPARE(foreground.style() != Qt::NoBrush, coloured.at(c));
		}
	}

	void latestOnTopAndCurrentRowKept()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 60000, "a");
		addMark(s, 300000, "b");
		addMark(s, 120000, "c");
		QCOMPARE(f.text(0, 3), QString("b"));
		QCOMPARE(f.text(2, 3), QString("a"));
		QVERIFY(!f.find<QPushButton>("edit")->isEnabled());

		f.selectRow(1); // "c", id 3
		QVERIFY(f.find<QPushButton>("edit")->isEnabled());
		QVERIFY(f.find<QPushButton>("delete")->isEnabled());
		addMark(s, 30000, "d");
		QCOMPARE(f.currentId(), 3);
		QVERIFY(f.find<QPushButton>("edit")->isEnabled());

		s.removeMarker(s.watch(), 3);
		QCOMPARE(f.currentId(), 0);
		QVERIFY(!f.find<QPushButton>("edit")->isEnabled());
		QVERIFY(!f.find<QPushButton>("delete")->isEnabled());

		f.selectRow(0);
		f.list()->clearSelection();
		QVERIFY(!f.find<QPushButton>("edit")->isEnabled());
	}
};

QTEST_MAIN(DockPanelTest)
#include "test-dock-panel.moc"
