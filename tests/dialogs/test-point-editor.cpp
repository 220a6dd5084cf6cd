#include "dialogs/point-editor.hpp"
#include "tests/support/marker-builders.hpp"

#include "tests/dialogs/dialog-parts.hpp"

#include <QTest>

using namespace tallyhook;

Q_DECLARE_METATYPE(TimePoint)

char *toString(const TimePoint &point)
{
	const QString text = QStringLiteral("TimePoint(quality %1, ms %2, note \"%3\", reason \"%4\")")
				     .arg(int(point.quality))
				     .arg(point.ms)
				     .arg(point.note, point.reason);
	return qstrdup(text.toUtf8().constData());
}

namespace {

} // namespace

class PointEditorTest : public QObject {
	Q_OBJECT

private slots:
	void layout();
	void loadsPoint_data();
	void loadsPoint();
	void qualityLocksTime();
	void steps_data();
	void steps();
	void readBack_data();
	void readBack();
	void invalidTime_data();
	void invalidTime();
	void stepButtonsFitTheirText_data();
	void stepButtonsFitTheirText();
	void stillOpen();
};

void PointEditorTest::layout()
{
	PointEditor editor(QStringLiteral("Start"), nullptr);
	EditorParts parts;
	QVERIFY(findEditorParts(&editor, parts));

	QCOMPARE(editor.title(), QStringLiteral("Start"));
	QCOMPARE(formLabel(parts, 0), QStringLiteral("Time is:"));
	QCOMPARE(formLabel(parts, 1), QStringLiteral("Time:"));
	QCOMPARE(formLabel(parts, 2), QStringLiteral("Note:"));

	QCOMPARE(parts.quality->count(), 3);
	const QStringList items = {QStringLiteral("Exact"), QStringLiteral("Estimated (~)"),
				   QStringLiteral("Unknown (??:??:?\?)")};
	const QList<int> data = {int(TimeQuality::Exact), int(TimeQuality::Estimated), int(TimeQuality::Unknown)};
	for (int i = 0; i < 3; ++i) {
		QCOMPARE(parts.quality->itemText(i), items.at(i));
		QCOMPARE(parts.quality->itemData(i).toInt(), data.at(i));
	}
	QCOMPARE(parts.quality->currentIndex(), 0);

	QCOMPARE(parts.time->placeholderText(), QStringLiteral("HH:MM:SS"));
	// 90 pixels, or more when the font needs it for a three-digit hour.
	QVERIFY(parts.time->maximumWidth() >= 90);
	QVERIFY(parts.time->maximumWidth() >=
		QFontMetrics(parts.time->font()).horizontalAdvance(QStringLiteral("000:00:00")));
	const QStringList steps = {QStringLiteral("-10s"), QStringLiteral("-1s"), QStringLiteral("+1s"),
				   QStringLiteral("+10s")};
	for (int i = 0; i < 4; ++i) {
		QCOMPARE(parts.steps.at(i)->text(), steps.at(i));
		QVERIFY(!parts.steps.at(i)->autoDefault());
	}
	QVERIFY(parts.note->placeholderText().isEmpty());
	QVERIFY(parts.info->wordWrap());
	QVERIFY(parts.open->wordWrap());
	QVERIFY(parts.open->isHidden());
}

void PointEditorTest::loadsPoint_data()
{
	QTest::addColumn<TimePoint>("loaded");
	QTest::addColumn<QString>("qualityText");
	QTest::addColumn<QString>("timeText");
	QTest::addColumn<bool>("timeEditable");
	QTest::addColumn<QString>("info"); // empty: no info line

	QTest::newRow("exact") << point(TimeQuality::Exact, 3723000, QStringLiteral("goal")) << QStringLiteral("Exact")
			       << QStringLiteral("01:02:03") << true << QString();
	QTest::newRow("estimated with reason")
		<< point(TimeQuality::Estimated, 570000, QStringLiteral("late"), QStringLiteral("End was not pressed"))
		<< QStringLiteral("Estimated (~)") << QStringLiteral("00:09:30") << true
		<< QStringLiteral("Info: End was not pressed");
	QTest::newRow("unknown at zero") << point(TimeQuality::Unknown, 0) << QStringLiteral("Unknown (??:??:?\?)")
					 << QStringLiteral("00:00:00") << false << QString();
	QTest::newRow("unknown keeps its ms")
		<< point(TimeQuality::Unknown, 5000, QString(), QStringLiteral("OBS closed"))
		<< QStringLiteral("Unknown (??:??:?\?)") << QStringLiteral("00:00:05") << false
		<< QStringLiteral("Info: OBS closed");
	QTest::newRow("milliseconds dropped") << point(TimeQuality::Exact, 61999) << QStringLiteral("Exact")
					      << QStringLiteral("00:01:01") << true << QString();
	QTest::newRow("hundred hours") << point(TimeQuality::Estimated, 360000000LL) << QStringLiteral("Estimated (~)")
				       << QStringLiteral("100:00:00") << true << QString();
	QTest::newRow("percent in reason") << point(TimeQuality::Estimated, 0, QString(), QStringLiteral("%1 late"))
					   << QStringLiteral("Estimated (~)") << QStringLiteral("00:00:00") << true
					   << QStringLiteral("Info: %1 late");
}

void PointEditorTest::loadsPoint()
{
	QFETCH(TimePoint, loaded);
	QFETCH(QString, qualityText);
	QFETCH(QString, timeText);
	QFETCH(bool, timeEditable);
	QFETCH(QString, info);

	PointEditor editor(QStringLiteral("Start"), nullptr);
	EditorParts parts;
	QVERIFY(findEditorParts(&editor, parts));
	editor.setPoint(loaded);

	QCOMPARE(parts.quality->currentText(), qualityText);
	QCOMPARE(parts.quality->currentData().toInt(), int(loaded.quality));
	QCOMPARE(parts.time->text(), timeText);
	QCOMPARE(parts.note->text(), loaded.note);
	QCOMPARE(parts.time->isEnabled(), timeEditable);
	for (QPushButton *step : parts.steps)
		QCOMPARE(step->isEnabled(), timeEditable);
	QVERIFY(parts.quality->isEnabled());
	QVERIFY(parts.note->isEnabled());
	QCOMPARE(parts.info->isHidden(), info.isEmpty());
	QCOMPARE(parts.info->text(), info);
	QVERIFY(parts.open->isHidden());
}

void PointEditorTest::qualityLocksTime()
{
	PointEditor editor(QStringLiteral("End"), nullptr);
	EditorParts parts;
	QVERIFY(findEditorParts(&editor, parts));
	editor.setPoint(point(TimeQuality::Unknown, 0));
	QVERIFY(!parts.time->isEnabled());

	QVERIFY(chooseData(parts.quality, TimeQuality::Estimated));
	QVERIFY(parts.time->isEnabled());
	for (QPushButton *step : parts.steps)
		QVERIFY(step->isEnabled());

	QVERIFY(chooseData(parts.quality, TimeQuality::Unknown));
	QVERIFY(!parts.time->isEnabled());
	for (QPushButton *step : parts.steps)
		QVERIFY(!step->isEnabled());
	QVERIFY(parts.note->isEnabled());
}

void PointEditorTest::steps_data()
{
	QTest::addColumn<qint64>("loadedMs");
	QTest::addColumn<QString>("field");
	QTest::addColumn<int>("step"); // index in -10, -1, +1, +10
	QTest::addColumn<QString>("result");

	QTest::newRow("-10s clamps at zero")
		<< qint64(600000) << QStringLiteral("00:00:05") << 0 << QStringLiteral("00:00:00");
	QTest::newRow("-1s from zero stays zero")
		<< qint64(0) << QStringLiteral("00:00:00") << 1 << QStringLiteral("00:00:00");
	QTest::newRow("-1s to exactly zero")
		<< qint64(0) << QStringLiteral("00:00:01") << 1 << QStringLiteral("00:00:00");
	QTest::newRow("+1s carries into the hour")
		<< qint64(0) << QStringLiteral("00:59:59") << 2 << QStringLiteral("01:00:00");
	QTest::newRow("+10s from the typed time")
		<< qint64(0) << QStringLiteral("1:2:3") << 3 << QStringLiteral("01:02:13");
	QTest::newRow("blanks around the time")
		<< qint64(0) << QStringLiteral(" 00:01:00\t") << 2 << QStringLiteral("00:01:01");
	QTest::newRow("letters start from the loaded time")
		<< qint64(600000) << QStringLiteral("abc") << 3 << QStringLiteral("00:10:10");
	QTest::newRow("empty field starts from the loaded time")
		<< qint64(600000) << QString() << 1 << QStringLiteral("00:09:59");
	QTest::newRow("minutes above 59 start from the loaded time")
		<< qint64(3000) << QStringLiteral("1:75:00") << 0 << QStringLiteral("00:00:00");
	QTest::newRow("beyond 999 hours")
		<< qint64(0) << QStringLiteral("999:59:59") << 3 << QStringLiteral("1000:00:09");
}

void PointEditorTest::steps()
{
	QFETCH(qint64, loadedMs);
	QFETCH(QString, field);
	QFETCH(int, step);
	QFETCH(QString, result);

	PointEditor editor(QStringLiteral("Start"), nullptr);
	EditorParts parts;
	QVERIFY(findEditorParts(&editor, parts));
	editor.setPoint(point(TimeQuality::Estimated, loadedMs, QString(), QStringLiteral("START pressed late")));
	parts.time->setText(field);

	parts.steps.at(step)->click();

	QCOMPARE(parts.time->text(), result);
	QCOMPARE(parts.quality->currentData().toInt(), int(TimeQuality::Estimated));
}

void PointEditorTest::readBack_data()
{
	QTest::addColumn<TimePoint>("loaded");
	QTest::addColumn<int>("quality");
	QTest::addColumn<QString>("field");
	QTest::addColumn<QString>("note");
	QTest::addColumn<TimePoint>("expected");

	const QString reason = QStringLiteral("already in progress when START was pressed");
	const QString longNote = QStringLiteral("a very long note ").repeated(400);

	QTest::newRow("estimated, new time, reason kept")
		<< point(TimeQuality::Estimated, 600000, QString(), reason) << int(TimeQuality::Estimated)
		<< QStringLiteral("00:09:30") << QStringLiteral("kick-off")
		<< point(TimeQuality::Estimated, 570000, QStringLiteral("kick-off"), reason);
	QTest::newRow("made exact, reason cleared")
		<< point(TimeQuality::Estimated, 600000, QString(), reason) << int(TimeQuality::Exact)
		<< QStringLiteral("00:09:30") << QString() << point(TimeQuality::Exact, 570000);
	QTest::newRow("unknown ignores the field")
		<< point(TimeQuality::Unknown, 5000, QString(), QStringLiteral("End was not pressed"))
		<< int(TimeQuality::Unknown) << QStringLiteral("letters") << QString()
		<< point(TimeQuality::Unknown, 5000, QString(), QStringLiteral("End was not pressed"));
	QTest::newRow("made unknown keeps the loaded time")
		<< point(TimeQuality::Exact, 600000) << int(TimeQuality::Unknown) << QStringLiteral("00:20:00")
		<< QString() << point(TimeQuality::Unknown, 600000);
	QTest::newRow("unknown made estimated")
		<< point(TimeQuality::Unknown, 0, QString(), reason) << int(TimeQuality::Estimated)
		<< QStringLiteral("00:01:00") << QString() << point(TimeQuality::Estimated, 60000, QString(), reason);
	QTest::newRow("one-digit fields") << point(TimeQuality::Exact, 0) << int(TimeQuality::Exact)
					  << QStringLiteral("1:2:3") << QString() << point(TimeQuality::Exact, 3723000);
	QTest::newRow("blanks around the time")
		<< point(TimeQuality::Exact, 0) << int(TimeQuality::Exact) << QStringLiteral("\t00:01:00 ") << QString()
		<< point(TimeQuality::Exact, 60000);
	QTest::newRow("999 hours") << point(TimeQuality::Exact, 0) << int(TimeQuality::Exact)
				   << QStringLiteral("999:59:59") << QString()
				   << point(TimeQuality::Exact, 3599999000LL);
	QTest::newRow("blank note") << point(TimeQuality::Exact, 0, QStringLiteral("old")) << int(TimeQuality::Exact)
				    << QStringLiteral("00:00:00") << QStringLiteral("   ")
				    << point(TimeQuality::Exact, 0);
	QTest::newRow("note trimmed, inner blanks kept")
		<< point(TimeQuality::Exact, 0) << int(TimeQuality::Exact) << QStringLiteral("00:00:00")
		<< QStringLiteral("  big   save ") << point(TimeQuality::Exact, 0, QStringLiteral("big   save"));
	QTest::newRow("percent signs") << point(TimeQuality::Exact, 0) << int(TimeQuality::Exact)
				       << QStringLiteral("00:00:00") << QStringLiteral("%1 of %2")
				       << point(TimeQuality::Exact, 0, QStringLiteral("%1 of %2"));
	QTest::newRow("emoji") << point(TimeQuality::Exact, 0) << int(TimeQuality::Exact) << QStringLiteral("00:00:00")
			       << QStringLiteral("🎯 clutch")
			       << point(TimeQuality::Exact, 0, QStringLiteral("🎯 clutch"));
	QTest::newRow("long note") << point(TimeQuality::Exact, 0) << int(TimeQuality::Exact)
				   << QStringLiteral("00:00:00") << longNote
				   << point(TimeQuality::Exact, 0, longNote.trimmed());
	// The field shows whole seconds; an untouched time keeps its milliseconds.
	QTest::newRow("untouched time keeps milliseconds")
		<< point(TimeQuality::Exact, 61700) << int(TimeQuality::Exact) << QStringLiteral("00:01:01")
		<< QStringLiteral("n") << point(TimeQuality::Exact, 61700, QStringLiteral("n"));
	QTest::newRow("changed time is whole seconds")
		<< point(TimeQuality::Exact, 61700) << int(TimeQuality::Exact) << QStringLiteral("00:01:02")
		<< QString() << point(TimeQuality::Exact, 62000);
}

void PointEditorTest::readBack()
{
	QFETCH(TimePoint, loaded);
	QFETCH(int, quality);
	QFETCH(QString, field);
	QFETCH(QString, note);
	QFETCH(TimePoint, expected);

	PointEditor editor(QStringLiteral("Start"), nullptr);
	EditorParts parts;
	QVERIFY(findEditorParts(&editor, parts));
	editor.setPoint(loaded);
	const QString infoBefore = parts.info->text();

	QVERIFY(chooseData(parts.quality, quality));
	parts.time->setText(field);
	parts.note->setText(note);

	TimePoint out = point(TimeQuality::Estimated, 42, QStringLiteral("stale"), QStringLiteral("stale"));
	QString error;
	QVERIFY(editor.readPoint(out, error));
	QCOMPARE(out, expected);
	QVERIFY(error.isEmpty());
	// The info line shows the loaded reason until another point is loaded.
	QCOMPARE(parts.info->text(), infoBefore);
}

void PointEditorTest::invalidTime_data()
{
	QTest::addColumn<QString>("title");
	QTest::addColumn<int>("quality");
	QTest::addColumn<QString>("field");
	QTest::addColumn<QString>("message");

	QTest::newRow("letters") << QStringLiteral("Start") << int(TimeQuality::Exact) << QStringLiteral("ab:cd:ef")
				 << QStringLiteral("Start: \"ab:cd:ef\" is not a valid time. "
						   "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("minutes above 59")
		<< QStringLiteral("Start") << int(TimeQuality::Estimated) << QStringLiteral("1:75:00")
		<< QStringLiteral("Start: \"1:75:00\" is not a valid time. "
				  "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("seconds above 59")
		<< QStringLiteral("End") << int(TimeQuality::Exact) << QStringLiteral("00:00:60")
		<< QStringLiteral("End: \"00:00:60\" is not a valid time. "
				  "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("four-digit hours")
		<< QStringLiteral("Moment") << int(TimeQuality::Exact) << QStringLiteral("1000:00:00")
		<< QStringLiteral("Moment: \"1000:00:00\" is not a valid time. "
				  "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("space inside") << QStringLiteral("End") << int(TimeQuality::Estimated)
				      << QStringLiteral("00: 10:00")
				      << QStringLiteral("End: \"00: 10:00\" is not a valid time. "
							"Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("empty") << QStringLiteral("Start") << int(TimeQuality::Exact) << QString()
			       << QStringLiteral(
					  "Start: \"\" is not a valid time. Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("two parts") << QStringLiteral("Start") << int(TimeQuality::Exact) << QStringLiteral("1:02")
				   << QStringLiteral("Start: \"1:02\" is not a valid time. "
						     "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("negative") << QStringLiteral("Start") << int(TimeQuality::Exact) << QStringLiteral("-1:00:00")
				  << QStringLiteral("Start: \"-1:00:00\" is not a valid time. "
						    "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("fractional seconds")
		<< QStringLiteral("End") << int(TimeQuality::Exact) << QStringLiteral("00:00:05.5")
		<< QStringLiteral("End: \"00:00:05.5\" is not a valid time. "
				  "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("percent signs") << QStringLiteral("Moment") << int(TimeQuality::Exact) << QStringLiteral("%1:%2")
				       << QStringLiteral("Moment: \"%1:%2\" is not a valid time. "
							 "Use HH:MM:SS, for example 01:23:45.");
}

void PointEditorTest::invalidTime()
{
	QFETCH(QString, title);
	QFETCH(int, quality);
	QFETCH(QString, field);
	QFETCH(QString, message);

	PointEditor editor(QStringLiteral("Start"), nullptr);
	EditorParts parts;
	QVERIFY(findEditorParts(&editor, parts));
	editor.setPoint(point(TimeQuality::Estimated, 600000, QStringLiteral("old"), QStringLiteral("why")));
	// The message takes the title current at reading time, as after a retitle to "Moment".
	editor.setTitle(title);
	QVERIFY(chooseData(parts.quality, quality));
	parts.time->setText(field);
	parts.note->setText(QStringLiteral("typed note"));

	const TimePoint untouched = point(TimeQuality::Exact, 42, QStringLiteral("keep"), QStringLiteral("keep"));
	TimePoint out = untouched;
	QString error;
	QVERIFY(!editor.readPoint(out, error));
	QCOMPARE(error, message);
	QCOMPARE(out, untouched);
	QCOMPARE(parts.time->text(), field);
	QCOMPARE(parts.note->text(), QStringLiteral("typed note"));
	QCOMPARE(parts.quality->currentData().toInt(), quality);
}

void PointEditorTest::stepButtonsFitTheirText_data()
{
	QTest::addColumn<QString>("styleSheet");
	QTest::newRow("no style sheet") << QString();
	// The button rule of OBS 29's Dark.qss (Yami.qss and the others pad alike).
	QTest::newRow("OBS theme padding") << QStringLiteral(
		"QPushButton { border: none; border-radius: 3px; padding: 4px; padding-left: 20px; padding-right: 20px; }");
	QTest::newRow("large font") << QStringLiteral("QWidget { font-size: 16pt; }");
}

void PointEditorTest::stepButtonsFitTheirText()
{
	QFETCH(QString, styleSheet);
	qApp->setStyleSheet(styleSheet);
	{
		PointEditor editor(QStringLiteral("Start"), nullptr);
		EditorParts parts;
		QVERIFY(findEditorParts(&editor, parts));
		editor.show();
		QVERIFY(QTest::qWaitForWindowExposed(&editor));
		for (QPushButton *step : parts.steps) {
			// The style's own size for the text: anything narrower cuts it off.
			QVERIFY2(step->width() >= step->sizeHint().width(), qPrintable(step->text()));
			QVERIFY2(step->contentsRect().width() >=
					 QFontMetrics(step->font()).horizontalAdvance(step->text()),
				 qPrintable(step->text()));
		}
		QVERIFY2(parts.time->width() >= QFontMetrics(parts.time->font()).horizontalAdvance("000:00:00"),
			 qPrintable(QStringLiteral("%1 %2 %3 %4")
					    .arg(parts.time->width())
					    .arg(parts.time->maximumWidth())
					    .arg(QFontMetrics(parts.time->font()).horizontalAdvance("000:00:00"))
					    .arg(parts.time->font().pointSizeF())));
	}
	qApp->setStyleSheet(QString());
}

void PointEditorTest::stillOpen()
{
	const QString hint = QStringLiteral("This clip is still open. Press END when the moment is over.");
	PointEditor editor(QStringLiteral("End"), nullptr);
	EditorParts parts;
	QVERIFY(findEditorParts(&editor, parts));
	editor.setPoint(point(TimeQuality::Estimated, 300000, QStringLiteral("old"), QStringLiteral("why")));
	editor.setStillOpen(hint);

	QVERIFY(!parts.quality->isEnabled());
	QVERIFY(!parts.time->isEnabled());
	for (QPushButton *step : parts.steps)
		QVERIFY(!step->isEnabled());
	QVERIFY(parts.note->isEnabled());
	QVERIFY(!parts.open->isHidden());
	QCOMPARE(parts.open->text(), hint);
	// The running clip's end has no time yet, so none is shown.
	QCOMPARE(parts.quality->currentIndex(), -1);
	QCOMPARE(parts.time->text(), QStringLiteral("(open)"));
	QCOMPARE(parts.info->text(), QStringLiteral("Info: why"));

	// A quality change from code must not unlock the time.
	QVERIFY(chooseData(parts.quality, TimeQuality::Exact));
	QVERIFY(!parts.quality->isEnabled());
	QVERIFY(!parts.time->isEnabled());

	parts.time->setText(QStringLiteral("not a time"));
	parts.note->setText(QStringLiteral("  still going "));
	TimePoint out = point(TimeQuality::Unknown, 7000, QStringLiteral("before"), QStringLiteral("kept"));
	QString error;
	QVERIFY(editor.readPoint(out, error));
	QCOMPARE(out, point(TimeQuality::Unknown, 7000, QStringLiteral("still going"), QStringLiteral("kept")));
	QVERIFY(error.isEmpty());
}

QTEST_MAIN(PointEditorTest)
#include "test-point-editor.moc"
