#include "dialogs/edit-dialog.hpp"
#include "tests/support/marker-builders.hpp"

#include "tests/dialogs/dialog-parts.hpp"
#include "tests/support/modal-answer.hpp"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace tallyhook;

Q_DECLARE_METATYPE(Marker)

namespace {

QString pointText(const TimePoint &point)
{
	return QStringLiteral("{q%1 %2 \"%3\" \"%4\"}")
		.arg(int(point.quality))
		.arg(point.ms)
		.arg(point.note, point.reason);
}

// Column value that leaves a field as the dialog loaded it.
const QString keep = QStringLiteral("<keep>");
const int keepIndex = -1;

struct EditParts {
	QComboBox *type = nullptr;
	PointEditor *startEditor = nullptr;
	PointEditor *endEditor = nullptr;
	EditorParts start;
	EditorParts end;
	QDialogButtonBox *buttons = nullptr;
};

bool findParts(EditDialog &dialog, EditParts &parts)
{
	const QList<QComboBox *> combos = dialog.findChildren<QComboBox *>(QString(), Qt::FindDirectChildrenOnly);
	const QList<PointEditor *> editors = dialog.findChildren<PointEditor *>();
	if (combos.size() != 1 || editors.size() != 2)
		return false;
	parts.type = combos.first();
	parts.startEditor = editors.at(0);
	parts.endEditor = editors.at(1);
	parts.buttons = dialog.findChild<QDialogButtonBox *>();
	return parts.buttons && findEditorParts(parts.startEditor, parts.start) &&
	       findEditorParts(parts.endEditor, parts.end);
}

struct Edits {
	int type = keepIndex;
	int startQuality = keepIndex;
	QString startText = keep;
	QString startNote = keep;
	int endQuality = keepIndex;
	QString endText = keep;
	QString endNote = keep;
};

// Fills the fields first and picks the type last, as a user correcting a clip into a mark would.
bool applyEdits(EditParts &parts, const Edits &edits)
{
	if (edits.startQuality != keepIndex && !chooseData(parts.start.quality, edits.startQuality))
		return false;
	if (edits.endQuality != keepIndex && !chooseData(parts.end.quality, edits.endQuality))
		return false;
	if (edits.startText != keep)
		parts.start.time->setText(edits.startText);
	if (edits.startNote != keep)
		parts.start.note->setText(edits.startNote);
	if (edits.endText != keep)
		parts.end.time->setText(edits.endText);
	if (edits.endNote != keep)
		parts.end.note->setText(edits.endNote);
	if (edits.type != keepIndex && !chooseData(parts.type, edits.type))
		return false;
	return true;
}

// Everything the user can see and change, to show that a refusal keeps it all.
QStringList widgetState(const EditParts &parts)
{
	return {parts.type->currentText(),
		parts.startEditor->title(),
		parts.start.quality->currentText(),
		parts.start.time->text(),
		parts.start.note->text(),
		parts.endEditor->isHidden() ? QStringLiteral("end hidden") : QStringLiteral("end shown"),
		parts.end.quality->currentText(),
		parts.end.time->text(),
		parts.end.note->text()};
}

Edits typeOnly(int type)
{
	Edits edits;
	edits.type = type;
	return edits;
}

} // namespace

char *toString(const Marker &value)
{
	const QString text = QStringLiteral("Marker(id %1, type %2, start %3, end %4, open %5)")
				     .arg(value.id)
				     .arg(int(value.type))
				     .arg(pointText(value.start), pointText(value.end))
				     .arg(value.open);
	return qstrdup(text.toUtf8().constData());
}

class EditDialogTest : public QObject {
	Q_OBJECT

private slots:
	void construction_data();
	void construction();
	void typeSwitch();
	void wrappedLinesShowWhole_data();
	void wrappedLinesShowWhole();
	void saves_data();
	void saves();
	void refusals_data();
	void refusals();
	void deleting_data();
	void deleting();
	void cancelKeepsMarker_data();
	void cancelKeepsMarker();

private:
	void addEditColumns();
	Edits fetchEdits();
};

void EditDialogTest::construction_data()
{
	QTest::addColumn<Marker>("given");
	QTest::addColumn<QString>("typeText");
	QTest::addColumn<QString>("startTitle");
	QTest::addColumn<bool>("endShown");
	QTest::addColumn<int>("endQuality");
	QTest::addColumn<QString>("endTime");
	QTest::addColumn<QString>("endNote");
	QTest::addColumn<bool>("endLocked");

	QTest::newRow("closed clip") << marker(3, MarkerType::Clip,
					       point(TimeQuality::Exact, 600000, QStringLiteral("a")),
					       point(TimeQuality::Estimated, 900000, QStringLiteral("b"),
						     QStringLiteral("r")))
				     << QStringLiteral("Clip (start and end)") << QStringLiteral("Start") << true
				     << int(TimeQuality::Estimated) << QStringLiteral("00:15:00") << QStringLiteral("b")
				     << false;
	QTest::newRow("mark with stray end data")
		<< marker(3, MarkerType::Mark, point(TimeQuality::Exact, 60000),
			  point(TimeQuality::Exact, 5000, QStringLiteral("stray"), QStringLiteral("x")))
		<< QStringLiteral("Mark (single moment)") << QStringLiteral("Moment") << false
		<< int(TimeQuality::Unknown) << QStringLiteral("00:00:00") << QString() << false;
	QTest::newRow("open clip") << marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000),
					     point(TimeQuality::Unknown, 0), true)
				   << QStringLiteral("Clip (start and end)") << QStringLiteral("Start") << true << -1
				   << QStringLiteral("(open)") << QString() << true;
}

void EditDialogTest::construction()
{
	QFETCH(Marker, given);
	QFETCH(QString, typeText);
	QFETCH(QString, startTitle);
	QFETCH(bool, endShown);
	QFETCH(int, endQuality);
	QFETCH(QString, endTime);
	QFETCH(QString, endNote);
	QFETCH(bool, endLocked);

	EditDialog dialog(nullptr, given, QStringLiteral("Clip 3"));
	EditParts parts;
	QVERIFY(findParts(dialog, parts));

	QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Clip 3"));
	QCOMPARE(dialog.minimumWidth(), 420);
	QCOMPARE(dialog.findChild<QLabel *>()->text(), QStringLiteral("Type:"));
	QCOMPARE(parts.type->count(), 2);
	QCOMPARE(parts.type->itemText(0), QStringLiteral("Clip (start and end)"));
	QCOMPARE(parts.type->itemData(0).toInt(), int(MarkerType::Clip));
	QCOMPARE(parts.type->itemText(1), QStringLiteral("Mark (single moment)"));
	QCOMPARE(parts.type->itemData(1).toInt(), int(MarkerType::Mark));
	QCOMPARE(parts.type->currentText(), typeText);

	QCOMPARE(parts.startEditor->title(), startTitle);
	QCOMPARE(parts.endEditor->title(), QStringLiteral("End"));
	QCOMPARE(parts.endEditor->isVisibleTo(&dialog), endShown);
	QCOMPARE(parts.start.quality->currentData().toInt(), int(given.start.quality));
	// -1: no quality shown (the locked end of a running clip)
	QCOMPARE(parts.end.quality->currentIndex() < 0 ? -1 : parts.end.quality->currentData().toInt(), endQuality);
	QCOMPARE(parts.end.time->text(), endTime);
	QCOMPARE(parts.end.note->text(), endNote);

	QCOMPARE(parts.end.open->isHidden(), !endLocked);
	QCOMPARE(parts.end.quality->isEnabled(), !endLocked);
	if (endLocked)
		QCOMPARE(parts.end.open->text(),
			 QStringLiteral("This clip is still open. Press END when the moment is over."));
	QVERIFY(parts.start.open->isHidden());

	QCOMPARE(parts.buttons->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Cancel);
	QAbstractButton *deleteButton = buttonWithText(parts.buttons, QStringLiteral("Delete"));
	QVERIFY(deleteButton);
	QCOMPARE(parts.buttons->buttonRole(deleteButton), QDialogButtonBox::DestructiveRole);
}

void EditDialogTest::typeSwitch()
{
	EditDialog dialog(
		nullptr,
		marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000), point(TimeQuality::Exact, 900000)),
		QStringLiteral("Clip 3"));
	dialog.show();
	QVERIFY(QTest::qWaitForWindowExposed(&dialog));
	EditParts parts;
	QVERIFY(findParts(dialog, parts));
	const int clipHeight = dialog.height();

	QVERIFY(chooseData(parts.type, MarkerType::Mark));
	QCOMPARE(parts.startEditor->title(), QStringLiteral("Moment"));
	QVERIFY(!parts.endEditor->isVisible());
	QVERIFY(dialog.height() < clipHeight);

	QVERIFY(chooseData(parts.type, MarkerType::Clip));
	QCOMPARE(parts.startEditor->title(), QStringLiteral("Start"));
	QVERIFY(parts.endEditor->isVisible());
	QCOMPARE(dialog.height(), clipHeight);
	// The end editor keeps what it showed while hidden.
	QCOMPARE(parts.end.time->text(), QStringLiteral("00:15:00"));
}

void EditDialogTest::wrappedLinesShowWhole_data()
{
	QTest::addColumn<Marker>("edited");
	QTest::addColumn<QString>("styleSheet");

	const QString reason = QStringLiteral("estimated from the note popup, the moment itself was not timed");
	const Marker open =
		marker(4, MarkerType::Clip, point(TimeQuality::Exact, 3510000, QStringLiteral("final round")),
		       TimePoint(), true);
	const Marker reasons = marker(5, MarkerType::Clip, point(TimeQuality::Estimated, 600000, QString(), reason),
				      point(TimeQuality::Estimated, 900000, QString(), reason));
	// OBS themes set a larger font in their style sheet.
	const QString theme = QStringLiteral("QWidget { font-size: 13pt; }");
	QTest::newRow("open clip") << open << QString();
	QTest::newRow("open clip, theme font") << open << theme;
	QTest::newRow("reasons on both ends, theme font") << reasons << theme;
}

// The wrapped lines under a time (why it is estimated, that the clip is still
// open) are shown whole, not cut at the top or the bottom.
void EditDialogTest::wrappedLinesShowWhole()
{
	QFETCH(Marker, edited);
	QFETCH(QString, styleSheet);
	qApp->setStyleSheet(styleSheet);
	{
		EditDialog dialog(nullptr, edited, QStringLiteral("Clip %1").arg(edited.id));
		dialog.show();
		QVERIFY(QTest::qWaitForWindowExposed(&dialog));
		int checked = 0;
		for (QLabel *label : dialog.findChildren<QLabel *>()) {
			if (!label->isVisible() || !label->wordWrap())
				continue;
			++checked;
			QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
				     qPrintable(QStringLiteral("\"%1\": %2 < %3")
							.arg(label->text())
							.arg(label->height())
							.arg(label->heightForWidth(label->width()))));
		}
		QVERIFY(checked > 0);
	}
	qApp->setStyleSheet(QString());
}

void EditDialogTest::addEditColumns()
{
	QTest::addColumn<Marker>("given");
	QTest::addColumn<int>("type");
	QTest::addColumn<int>("startQuality");
	QTest::addColumn<QString>("startText");
	QTest::addColumn<QString>("startNote");
	QTest::addColumn<int>("endQuality");
	QTest::addColumn<QString>("endText");
	QTest::addColumn<QString>("endNote");
}

Edits EditDialogTest::fetchEdits()
{
	QFETCH(int, type);
	QFETCH(int, startQuality);
	QFETCH(QString, startText);
	QFETCH(QString, startNote);
	QFETCH(int, endQuality);
	QFETCH(QString, endText);
	QFETCH(QString, endNote);
	Edits edits;
	edits.type = type;
	edits.startQuality = startQuality;
	edits.startText = startText;
	edits.startNote = startNote;
	edits.endQuality = endQuality;
	edits.endText = endText;
	edits.endNote = endNote;
	return edits;
}

void EditDialogTest::saves_data()
{
	addEditColumns();
	QTest::addColumn<Marker>("expected");

	const int k = keepIndex;
	const TimePoint blank;
	const QString late = QStringLiteral("START was not pressed");
	const QString noEnd = QStringLiteral("End was not pressed");

	// Order check.
	const Marker equal =
		marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000), point(TimeQuality::Exact, 600000));
	QTest::newRow("equal times pass") << equal << k << k << keep << keep << k << keep << keep << equal;
	const Marker endUnknown =
		marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000), point(TimeQuality::Unknown, 300000));
	QTest::newRow("unknown end before start passes")
		<< endUnknown << k << k << keep << keep << k << keep << keep << endUnknown;
	const Marker startUnknown =
		marker(3, MarkerType::Clip, point(TimeQuality::Unknown, 900000), point(TimeQuality::Exact, 300000));
	QTest::newRow("unknown start after end passes")
		<< startUnknown << k << k << keep << keep << k << keep << keep << startUnknown;
	QTest::newRow("end made unknown before start")
		<< marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000), point(TimeQuality::Exact, 900000))
		<< k << k << keep << keep << int(TimeQuality::Unknown) << QStringLiteral("00:05:00") << keep
		<< marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000), point(TimeQuality::Unknown, 900000));
	QTest::newRow("end moved later") << marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000),
						   point(TimeQuality::Exact, 1200000))
					 << k << k << keep << keep << k << QStringLiteral("00:25:00") << keep
					 << marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000),
						   point(TimeQuality::Exact, 1500000));
	QTest::newRow("exact start drops a stale reason")
		<< marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000, QString(), late),
			  point(TimeQuality::Exact, 900000))
		<< k << k << keep << keep << k << keep << keep
		<< marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000), point(TimeQuality::Exact, 900000));
	QTest::newRow("notes trimmed, emoji and percent kept")
		<< marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000), point(TimeQuality::Exact, 900000))
		<< k << k << keep << QStringLiteral("  %1 intro 🎬 ") << k << keep << QStringLiteral("\tend %2 ")
		<< marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000, QStringLiteral("%1 intro 🎬")),
			  point(TimeQuality::Exact, 900000, QStringLiteral("end %2")));

	// An open clip: only the end note can change, and the order check is skipped.
	QTest::newRow("open clip keeps its end")
		<< marker(5, MarkerType::Clip, point(TimeQuality::Exact, 600000),
			  point(TimeQuality::Estimated, 300000, QStringLiteral("e"), noEnd), true)
		<< k << k << keep << keep << k << QStringLiteral("garbage") << QStringLiteral(" wrapping up ")
		<< marker(5, MarkerType::Clip, point(TimeQuality::Exact, 600000),
			  point(TimeQuality::Estimated, 300000, QStringLiteral("wrapping up"), noEnd), true);

	// Clip to mark: a clip without a known start takes over its known end.
	const Marker unknownStart =
		marker(4, MarkerType::Clip, point(TimeQuality::Unknown, 0, QStringLiteral("crowd"), late),
		       point(TimeQuality::Estimated, 1200000, QStringLiteral("goal"), noEnd));
	const Marker notTaken =
		marker(4, MarkerType::Mark, point(TimeQuality::Unknown, 0, QStringLiteral("crowd"), late));
	QTest::newRow("takeover joins both notes")
		<< unknownStart << int(MarkerType::Mark) << k << keep << keep << k << keep << keep
		<< marker(4, MarkerType::Mark,
			  point(TimeQuality::Estimated, 1200000, QStringLiteral("crowd / goal"), noEnd));
	QTest::newRow("takeover with the start note only")
		<< unknownStart << int(MarkerType::Mark) << k << keep << keep << k << keep << QString()
		<< marker(4, MarkerType::Mark, point(TimeQuality::Estimated, 1200000, QStringLiteral("crowd"), noEnd));
	QTest::newRow("takeover with a blank end note")
		<< unknownStart << int(MarkerType::Mark) << k << keep << keep << k << keep << QStringLiteral("   ")
		<< marker(4, MarkerType::Mark, point(TimeQuality::Estimated, 1200000, QStringLiteral("crowd"), noEnd));
	QTest::newRow("takeover with the end note only")
		<< unknownStart << int(MarkerType::Mark) << k << keep << QString() << k << keep << keep
		<< marker(4, MarkerType::Mark, point(TimeQuality::Estimated, 1200000, QStringLiteral("goal"), noEnd));
	QTest::newRow("takeover with percent notes")
		<< unknownStart << int(MarkerType::Mark) << k << keep << QStringLiteral("%1") << k << keep
		<< QStringLiteral("%2")
		<< marker(4, MarkerType::Mark,
			  point(TimeQuality::Estimated, 1200000, QStringLiteral("%1 / %2"), noEnd));
	QTest::newRow("takeover of an edited end time")
		<< unknownStart << int(MarkerType::Mark) << k << keep << keep << k << QStringLiteral("00:25:00") << keep
		<< marker(4, MarkerType::Mark,
			  point(TimeQuality::Estimated, 1500000, QStringLiteral("crowd / goal"), noEnd));
	QTest::newRow("takeover of an end made exact")
		<< unknownStart << int(MarkerType::Mark) << k << keep << keep << int(TimeQuality::Exact) << keep << keep
		<< marker(4, MarkerType::Mark, point(TimeQuality::Exact, 1200000, QStringLiteral("crowd / goal")));
	QTest::newRow("end made unknown is not taken") << unknownStart << int(MarkerType::Mark) << k << keep << keep
						       << int(TimeQuality::Unknown) << keep << keep << notTaken;
	QTest::newRow("invalid end is skipped silently") << unknownStart << int(MarkerType::Mark) << k << keep << keep
							 << k << QStringLiteral("xx:yy") << keep << notTaken;
	QTest::newRow("initially unknown end is not taken")
		<< marker(4, MarkerType::Clip, point(TimeQuality::Unknown, 0, QStringLiteral("crowd"), late),
			  point(TimeQuality::Unknown, 0))
		<< int(MarkerType::Mark) << k << keep << keep << int(TimeQuality::Exact) << QStringLiteral("00:30:00")
		<< keep << notTaken;
	QTest::newRow("known start keeps its time")
		<< marker(4, MarkerType::Clip, point(TimeQuality::Exact, 60000, QStringLiteral("crowd")),
			  point(TimeQuality::Estimated, 1200000, QStringLiteral("goal"), noEnd))
		<< int(MarkerType::Mark) << k << keep << keep << k << keep << keep
		<< marker(4, MarkerType::Mark, point(TimeQuality::Exact, 60000, QStringLiteral("crowd")));
	QTest::newRow("open clip becomes a closed mark")
		<< marker(4, MarkerType::Clip, point(TimeQuality::Exact, 60000), point(TimeQuality::Unknown, 0), true)
		<< int(MarkerType::Mark) << k << keep << keep << k << keep << keep
		<< marker(4, MarkerType::Mark, point(TimeQuality::Exact, 60000));

	// Mark to clip, and marks that stay marks.
	const Marker mark = marker(2, MarkerType::Mark, point(TimeQuality::Exact, 600000, QStringLiteral("m")));
	QTest::newRow("mark to clip, untouched end stays unknown")
		<< mark << int(MarkerType::Clip) << k << keep << keep << k << keep << keep
		<< marker(2, MarkerType::Clip, point(TimeQuality::Exact, 600000, QStringLiteral("m")), blank);
	QTest::newRow("mark to clip with an end")
		<< mark << int(MarkerType::Clip) << k << keep << keep << int(TimeQuality::Exact)
		<< QStringLiteral("00:12:00") << QStringLiteral("done")
		<< marker(2, MarkerType::Clip, point(TimeQuality::Exact, 600000, QStringLiteral("m")),
			  point(TimeQuality::Exact, 720000, QStringLiteral("done")));
	QTest::newRow("mark to clip with an estimated end")
		<< mark << int(MarkerType::Clip) << k << keep << keep << int(TimeQuality::Estimated)
		<< QStringLiteral("00:11:00") << keep
		<< marker(2, MarkerType::Clip, point(TimeQuality::Exact, 600000, QStringLiteral("m")),
			  point(TimeQuality::Estimated, 660000));
	const Marker strayEnd = marker(2, MarkerType::Mark, point(TimeQuality::Exact, 600000),
				       point(TimeQuality::Exact, 5000, QStringLiteral("stray"), QStringLiteral("x")));
	QTest::newRow("mark to clip drops a stray end")
		<< strayEnd << int(MarkerType::Clip) << k << keep << keep << k << keep << keep
		<< marker(2, MarkerType::Clip, point(TimeQuality::Exact, 600000), blank);
	QTest::newRow("mark keeps a blank end") << strayEnd << k << k << keep << keep << k << keep << keep
						<< marker(2, MarkerType::Mark, point(TimeQuality::Exact, 600000));
	QTest::newRow("mark moment moved")
		<< mark << k << k << QStringLiteral("00:10:05") << keep << k << keep << keep
		<< marker(2, MarkerType::Mark, point(TimeQuality::Exact, 605000, QStringLiteral("m")));
}

void EditDialogTest::saves()
{
	QFETCH(Marker, given);
	QFETCH(Marker, expected);
	const Edits edits = fetchEdits();

	EditDialog dialog(nullptr, given, QStringLiteral("Clip 3"));
	dialog.show();
	EditParts parts;
	QVERIFY(findParts(dialog, parts));
	QVERIFY(applyEdits(parts, edits));

	ModalAnswer answers; // no steps: any box is unexpected
	parts.buttons->button(QDialogButtonBox::Save)->click();

	QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(QLatin1Char(','))));
	// EditDialog::result() hides QDialog's result code.
	QCOMPARE(static_cast<QDialog &>(dialog).result(), int(QDialog::Accepted));
	QVERIFY(!dialog.isVisible());
	QVERIFY(!dialog.deleteRequested());
	QCOMPARE(dialog.result(), expected);
}

void EditDialogTest::refusals_data()
{
	addEditColumns();
	QTest::addColumn<QString>("message");

	const int k = keepIndex;
	const Marker clip = marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000, QStringLiteral("s")),
				   point(TimeQuality::Exact, 1200000, QStringLiteral("e")));
	const Marker mark = marker(3, MarkerType::Mark, point(TimeQuality::Exact, 600000, QStringLiteral("m")));
	auto invalid = [](const QString &title, const QString &text) {
		return QStringLiteral("%1: \"%2\" is not a valid time. Use HH:MM:SS, for example 01:23:45.")
			.arg(title, text);
	};
	const QString order = QStringLiteral("The End time is before the Start time.");

	QTest::newRow("start with letters") << clip << k << k << QStringLiteral("ab:cd:ef") << keep << k << keep << keep
					    << invalid(QStringLiteral("Start"), QStringLiteral("ab:cd:ef"));
	QTest::newRow("start minutes above 59")
		<< clip << k << k << QStringLiteral("1:75:00") << keep << k << keep << keep
		<< QStringLiteral("Start: \"1:75:00\" is not a valid time. "
				  "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("end seconds above 59")
		<< clip << k << k << keep << keep << k << QStringLiteral("00:00:60") << keep
		<< QStringLiteral("End: \"00:00:60\" is not a valid time. "
				  "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("start four-digit hours")
		<< clip << k << k << QStringLiteral("1000:00:00") << keep << k << keep << keep
		<< invalid(QStringLiteral("Start"), QStringLiteral("1000:00:00"));
	QTest::newRow("end with a space inside") << clip << k << k << keep << keep << k << QStringLiteral("00:20 :00")
						 << keep << invalid(QStringLiteral("End"), QStringLiteral("00:20 :00"));
	QTest::newRow("start empty") << clip << k << k << QString() << keep << k << keep << keep
				     << QStringLiteral("Start: \"\" is not a valid time. "
						       "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("end empty") << clip << k << k << keep << keep << k << QString() << keep
				   << invalid(QStringLiteral("End"), QString());
	QTest::newRow("start with percent signs") << clip << k << k << QStringLiteral("%1") << keep << k << keep << keep
						  << QStringLiteral("Start: \"%1\" is not a valid time. "
								    "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("both invalid, start reported")
		<< clip << k << k << QStringLiteral("x") << keep << k << QStringLiteral("y") << keep
		<< invalid(QStringLiteral("Start"), QStringLiteral("x"));
	QTest::newRow("unknown start made estimated, letters")
		<< marker(3, MarkerType::Clip, point(TimeQuality::Unknown, 0), point(TimeQuality::Exact, 1200000)) << k
		<< int(TimeQuality::Estimated) << QStringLiteral("soon") << keep << k << keep << keep
		<< invalid(QStringLiteral("Start"), QStringLiteral("soon"));
	QTest::newRow("mark moment invalid")
		<< mark << k << k << QStringLiteral("12:3x:00") << keep << k << keep << keep
		<< QStringLiteral("Moment: \"12:3x:00\" is not a valid time. "
				  "Use HH:MM:SS, for example 01:23:45.");
	QTest::newRow("clip turned mark, start invalid")
		<< clip << int(MarkerType::Mark) << k << QStringLiteral("1:75:00") << keep << k << keep << keep
		<< invalid(QStringLiteral("Moment"), QStringLiteral("1:75:00"));
	QTest::newRow("mark turned clip, end invalid")
		<< mark << int(MarkerType::Clip) << k << keep << keep << int(TimeQuality::Estimated)
		<< QStringLiteral("soon") << keep << invalid(QStringLiteral("End"), QStringLiteral("soon"));
	QTest::newRow("end before start")
		<< clip << k << k << keep << keep << k << QStringLiteral("00:05:00") << keep << order;
	QTest::newRow("estimated end one second before start")
		<< clip << k << int(TimeQuality::Estimated) << keep << keep << int(TimeQuality::Estimated)
		<< QStringLiteral("00:09:59") << keep << order;
	QTest::newRow("mark turned clip, end before start")
		<< mark << int(MarkerType::Clip) << k << keep << keep << int(TimeQuality::Exact)
		<< QStringLiteral("00:05:00") << keep << order;
}

void EditDialogTest::refusals()
{
	QFETCH(Marker, given);
	QFETCH(QString, message);
	Edits edits = fetchEdits();
	// Notes typed alongside must survive the refusal too.
	if (edits.startNote == keep)
		edits.startNote = QStringLiteral("typed start 🎬");
	if (edits.endNote == keep)
		edits.endNote = QStringLiteral("typed end %1");

	EditDialog dialog(nullptr, given, QStringLiteral("Clip 3"));
	dialog.show();
	EditParts parts;
	QVERIFY(findParts(dialog, parts));
	QVERIFY(applyEdits(parts, edits));
	const QStringList typed = widgetState(parts);

	QMessageBox::Icon icon = QMessageBox::NoIcon;
	QMessageBox::StandardButtons boxButtons;
	ModalAnswer answers;
	answers.then("QMessageBox", ModalAnswer::with<QMessageBox>([&](QMessageBox *box) {
			     icon = box->icon();
			     boxButtons = box->standardButtons();
			     box->button(QMessageBox::Ok)->click();
		     }));
	parts.buttons->button(QDialogButtonBox::Save)->click();

	QVERIFY2(answers.allAnswered(), qPrintable(answers.failures().join(QLatin1Char(';'))));
	QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(QLatin1Char(','))));
	QCOMPARE(answers.seen().first().title, QStringLiteral("Check the time"));
	QCOMPARE(answers.seen().first().text, message);
	QCOMPARE(icon, QMessageBox::Warning);
	QCOMPARE(boxButtons, QMessageBox::StandardButtons(QMessageBox::Ok));

	QVERIFY(dialog.isVisible());
	QCOMPARE(widgetState(parts), typed);
	QCOMPARE(dialog.result(), given);
	QVERIFY(!dialog.deleteRequested());
}

void EditDialogTest::deleting_data()
{
	QTest::addColumn<bool>("yes");
	QTest::addColumn<bool>("invalidTimes");

	QTest::newRow("yes") << true << false;
	QTest::newRow("yes with invalid times") << true << true;
	QTest::newRow("no") << false << true;
}

void EditDialogTest::deleting()
{
	QFETCH(bool, yes);
	QFETCH(bool, invalidTimes);

	const Marker given =
		marker(3, MarkerType::Clip, point(TimeQuality::Exact, 600000), point(TimeQuality::Exact, 1200000));
	EditDialog dialog(nullptr, given, QStringLiteral("Clip 3"));
	bool openAfterAnswer = false;
	QMessageBox::StandardButtons boxButtons;

	ModalAnswer answers;
	answers.then("EditDialog", ModalAnswer::with<EditDialog>([&](EditDialog *modal) {
			     EditParts parts;
			     if (!findParts(*modal, parts))
				     return;
			     if (invalidTimes) {
				     parts.start.time->setText(QStringLiteral("1:75:00"));
				     parts.end.time->setText(QStringLiteral("00:05:00"));
			     }
			     buttonWithText(parts.buttons, QStringLiteral("Delete"))->click();
			     openAfterAnswer = modal->isVisible();
			     if (openAfterAnswer)
				     parts.buttons->button(QDialogButtonBox::Cancel)->click();
		     }))
		.then("QMessageBox", ModalAnswer::with<QMessageBox>([&](QMessageBox *box) {
			      boxButtons = box->standardButtons();
			      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
		      }));

	const int code = dialog.exec();

	QVERIFY2(answers.allAnswered(), qPrintable(answers.failures().join(QLatin1Char(';'))));
	// No "Check the time" box: deleting runs no validation.
	QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(QLatin1Char(','))));
	QCOMPARE(answers.seen().at(1).title, QStringLiteral("Delete"));
	QCOMPARE(answers.seen().at(1).text, QStringLiteral("Delete Clip 3? This cannot be undone."));
	QCOMPARE(boxButtons, QMessageBox::Yes | QMessageBox::No);

	QCOMPARE(openAfterAnswer, !yes);
	QCOMPARE(code, yes ? int(QDialog::Accepted) : int(QDialog::Rejected));
	QCOMPARE(dialog.deleteRequested(), yes);
	QCOMPARE(dialog.result(), given);
}

void EditDialogTest::cancelKeepsMarker_data()
{
	QTest::addColumn<QString>("how");

	QTest::newRow("Cancel button") << QStringLiteral("cancel");
	QTest::newRow("Escape key") << QStringLiteral("escape");
	QTest::newRow("Cancel after a refused save") << QStringLiteral("refused");
}

void EditDialogTest::cancelKeepsMarker()
{
	QFETCH(QString, how);

	const Marker given = marker(7, MarkerType::Clip,
				    point(TimeQuality::Estimated, 600000, QStringLiteral("s"), QStringLiteral("r")),
				    point(TimeQuality::Exact, 1200000, QStringLiteral("e")));
	EditDialog dialog(nullptr, given, QStringLiteral("Clip 7"));
	const bool refused = how == QLatin1String("refused");

	ModalAnswer answers;
	answers.then("EditDialog", ModalAnswer::with<EditDialog>([&](EditDialog *modal) {
			     EditParts parts;
			     if (!findParts(*modal, parts))
				     return;
			     Edits edits = typeOnly(int(MarkerType::Mark));
			     edits.startQuality = int(TimeQuality::Exact);
			     edits.startText = refused ? QStringLiteral("bad") : QStringLiteral("00:01:00");
			     edits.startNote = QStringLiteral("changed my mind");
			     applyEdits(parts, edits);
			     if (refused)
				     parts.buttons->button(QDialogButtonBox::Save)->click();
			     if (how == QLatin1String("escape"))
				     ModalAnswer::press(Qt::Key_Escape)(modal);
			     else
				     parts.buttons->button(QDialogButtonBox::Cancel)->click();
		     }));
	if (refused)
		answers.then("QMessageBox", ModalAnswer::click(QDialogButtonBox::Ok));

	QCOMPARE(dialog.exec(), int(QDialog::Rejected));
	QVERIFY2(answers.allAnswered(), qPrintable(answers.failures().join(QLatin1Char(';'))));
	QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(QLatin1Char(','))));
	QCOMPARE(dialog.result(), given);
	QVERIFY(!dialog.deleteRequested());
}

QTEST_MAIN(EditDialogTest)
#include "test-edit-dialog.moc"
