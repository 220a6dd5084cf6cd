/*
 * Tests the list of quick notes: how a text is cleaned, which additions and replacements are
 * refused, how entries move, and how a list from a file is loaded with a report. The rules build
 * on each other, since blank and duplicate are judged on the cleaned text and the limit of 20 is
 * checked after blankness. Two further tests cover the names of the note kinds and the reasons
 * that spare a mark its missing-note issue. A slot ending in _data fills the table for the slot of
 * the same name, which runs once per row.
 */
#include "model/file-texts.hpp"
#include "model/marker.hpp"
#include "model/quick-notes.hpp"

#include <QtTest>

using namespace tallyhook;

// Needed for the refusal column of the addRefusals table, whose cells are stored in QVariants.
Q_DECLARE_METATYPE(QuickNotes::Refusal)

namespace {

// Drops what add returns, so the texts given here must be distinct, not blank and within the
// limit, or the list comes out shorter than the call suggests.
QuickNotes listOf(std::initializer_list<const char *> texts)
{
	QuickNotes notes;
	for (const char *text : texts)
		notes.add({QString::fromUtf8(text), QuickNoteKind::Mark});
	return notes;
}

QStringList textsOf(const QuickNotes &notes)
{
	QStringList texts;
	for (const QuickNote &note : notes.notes())
		texts << note.text;
	return texts;
}

} // namespace

class QuickNotesTest : public QObject {
	Q_OBJECT

private slots:
	void cleanText_data()
	{
		const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\x89"); // one code point, two UTF-16 units
		QTest::addColumn<QString>("text");
		QTest::addColumn<QString>("cleaned");
		// True only if something other than blanks was lost at the limit.
		QTest::addColumn<bool>("cut");
		QTest::newRow("as it is") << "Goal"
					  << "Goal" << false;
		QTest::newRow("blanks at the ends") << "  Goal \t"
						    << "Goal" << false;
		// The pair \r\n becomes one space, not two, and a lone \r or \n counts as a break as well.
		QTest::newRow("every kind of line break one space") << "Boss\r\ndown\rnow\nok"
								    << "Boss down now ok" << false;
		QTest::newRow("only a line break") << "\r\n"
						   << "" << false;
		QTest::newRow("exactly the limit") << QString(200, 'x') << QString(200, 'x') << false;
		QTest::newRow("over the limit") << QString(201, 'x') << QString(200, 'x') << true;
		// Blanks at the ends go before the length is measured, so 203 characters shrink to 200
		// without a cut.
		QTest::newRow("blanks past the limit are no cut")
			<< QString(200, 'x') + "   " << QString(200, 'x') << false;
		QTest::newRow("leading blanks take no place")
			<< "   " + QString(200, 'x') << QString(200, 'x') << false;
		// The limit counts code points: 200 emoji take 400 UTF-16 units and still fit.
		QTest::newRow("emoji count once") << emoji.repeated(200) << emoji.repeated(200) << false;
		// 199 letters and one emoji make 200 code points, or 201 UTF-16 units. The second emoji is
		// dropped whole.
		QTest::newRow("never half an emoji")
			<< QString(199, 'x') + emoji + emoji << QString(199, 'x') + emoji << true;
		QTest::newRow("a megabyte") << QString(1 << 20, 'y') << QString(200, 'y') << true;
	}
	void cleanText()
	{
		QFETCH(QString, text);
		QFETCH(QString, cleaned);
		QFETCH(bool, cut);
		// Starts as the opposite of the expected value, so the test fails if cleanText leaves the
		// flag unwritten in either case.
		bool wasCut = !cut;
		QCOMPARE(QuickNotes::cleanText(text, &wasCut), cleaned);
		QCOMPARE(wasCut, cut);
	}

	void addRefusals_data()
	{
		QTest::addColumn<int>("existing");
		QTest::addColumn<QString>("text");
		QTest::addColumn<QuickNotes::Refusal>("refusal");
		QTest::newRow("new") << 2 << "Funny" << QuickNotes::Refusal::None;
		QTest::newRow("empty") << 2 << "" << QuickNotes::Refusal::Blank;
		QTest::newRow("only blanks") << 2 << " \t " << QuickNotes::Refusal::Blank;
		QTest::newRow("only line breaks") << 2 << "\n\r\n" << QuickNotes::Refusal::Blank;
		QTest::newRow("same text") << 2 << "Note 1" << QuickNotes::Refusal::Duplicate;
		// Cleaning turns this into "Note 1", which the list already holds.
		QTest::newRow("same once cleaned") << 2 << " Note\n1 " << QuickNotes::Refusal::Duplicate;
		QTest::newRow("twentieth") << 19 << "Funny" << QuickNotes::Refusal::None;
		QTest::newRow("twenty-first") << 20 << "Funny" << QuickNotes::Refusal::Full;
		// Both refusals would fit here; blank has to win over full.
		QTest::newRow("blank before full") << 20 << " " << QuickNotes::Refusal::Blank;
	}
	void addRefusals()
	{
		QFETCH(int, existing);
		QFETCH(QString, text);
		QFETCH(QuickNotes::Refusal, refusal);
		QuickNotes notes;
		// Fills the list with "Note 1", "Note 2" and so on, the texts that the duplicate rows rely
		// on.
		for (int i = 1; i <= existing; ++i)
			QCOMPARE(notes.add({QStringLiteral("Note %1").arg(i), QuickNoteKind::Mark}),
				 QuickNotes::Refusal::None);
		// Added as Start while the existing notes are Mark, so the duplicate rows also show that a
		// different kind does not make the same text acceptable.
		QCOMPARE(notes.add({text, QuickNoteKind::Start}), refusal);
		QCOMPARE(notes.size(), existing + (refusal == QuickNotes::Refusal::None ? 1 : 0));
		if (refusal == QuickNotes::Refusal::None) {
			// An accepted note goes to the end, at the old size as index, and is stored in its
			// cleaned form.
			QCOMPARE(notes.at(existing).text, QuickNotes::cleanText(text));
			QCOMPARE(notes.at(existing).kind, QuickNoteKind::Start);
		}
	}

	void replaceMoveRemove()
	{
		QuickNotes notes = listOf({"Goal", "Miss", "Funny"});
		// A note may keep its own text (a new kind); another's is refused.
		QCOMPARE(notes.replace(1, {"Miss", QuickNoteKind::Start}), QuickNotes::Refusal::None);
		QCOMPARE(notes.at(1).kind, QuickNoteKind::Start);
		QCOMPARE(notes.replace(1, {"Goal", QuickNoteKind::Mark}), QuickNotes::Refusal::Duplicate);
		QCOMPARE(notes.replace(1, {"  ", QuickNoteKind::Mark}), QuickNotes::Refusal::Blank);
		// Neither refused replacement may have touched the entry.
		QCOMPARE(notes.at(1).text, QString("Miss"));
		// Replacing in a full list is no addition.
		QuickNotes full;
		// Fills the list to the limit with "0", "1" and so on; the replacement below changes "3"
		// to "three".
		for (int i = 0; i < QuickNotes::maxCount; ++i)
			full.add({QString::number(i), QuickNoteKind::Mark});
		QCOMPARE(full.replace(3, {"three", QuickNoteKind::Mark}), QuickNotes::Refusal::None);

		// The second argument is the index the note has afterwards: Goal goes from 0 to 2 and the
		// other two close up.
		QVERIFY(notes.move(0, 2));
		QCOMPARE(textsOf(notes), (QStringList{"Miss", "Funny", "Goal"}));
		QVERIFY(notes.move(2, 0));
		QCOMPARE(textsOf(notes), (QStringList{"Goal", "Miss", "Funny"}));
		// Index 3 equals the size and is out of range, for move as for remove. There is no
		// position past the end to move to.
		QVERIFY(!notes.move(0, 3));
		QVERIFY(!notes.move(-1, 0));
		QVERIFY(!notes.remove(3));
		QVERIFY(notes.remove(1));
		QCOMPARE(textsOf(notes), (QStringList{"Goal", "Funny"}));
		QCOMPARE(notes.indexOf("Funny"), 1);
		QCOMPARE(notes.indexOf("Miss"), -1);
	}

	// A file's list: broken entries are left out, the rest loads, and past
	// the limit nothing more is taken.
	void loadFromFile()
	{
		QuickNotes notes;
		QuickNotes::LoadReport report;
		notes.load("Goal", "mark", &report);
		notes.load("", "mark", &report);                  // no text (or not a string)
		notes.load("Funny", "end", &report);              // no such kind
		// A repeated text counts as broken even with another kind, as in add.
		notes.load("Goal", "start", &report);             // twice
		notes.load(QString(5000, 'z'), "start", &report); // cut
		for (int i = 0; i < 10000; ++i)
			notes.load(QStringLiteral("Note %1").arg(i), "mark", &report);
		// Goal and the cut text take two places, so "Note 0" to "Note 17" fill the other 18.
		QCOMPARE(notes.size(), QuickNotes::maxCount);
		QCOMPARE(report.entries, 10005);
		QCOMPARE(report.broken, 3);
		QCOMPARE(report.cut, 1);
		// 5 single calls and 10000 from the loop make 10005 entries; less 3 broken and 20 kept,
		// 9982 are dropped. The cut entry is among those kept, so it is not subtracted again.
		QCOMPARE(report.dropped, 10005 - 3 - QuickNotes::maxCount);
		// Index 1, because the broken entries before it took no place.
		QCOMPARE(notes.at(1).text, QString(200, 'z'));
		QCOMPARE(notes.at(1).kind, QuickNoteKind::Start);
		QCOMPARE(notes.at(19).text, QString("Note 17"));
	}

	void kindNames()
	{
		// Starts as Mark, so the comparison below proves that parsing wrote the new kind.
		QuickNoteKind kind = QuickNoteKind::Mark;
		QVERIFY(parseQuickNoteKind("start", &kind));
		QCOMPARE(kind, QuickNoteKind::Start);
		QCOMPARE(quickNoteKindName(kind), QString("start"));
		// Names are matched exactly, including case.
		QVERIFY(!parseQuickNoteKind("START", &kind));
		QVERIFY(!parseQuickNoteKind("end", &kind));
		// The note's text goes into the hotkey name unchanged, blank included, so a note with
		// another text gets another name.
		QCOMPARE(quickNoteHotkeyName("Boss down"), QString("tally_hook.quick_note.Boss down"));
	}

	// A mark that came by itself needs no note; one that says only
	// something like it, typed by the user, still does.
	void automaticMarksAskForNoNote_data()
	{
		QTest::addColumn<QString>("reason");
		QTest::addColumn<bool>("noNote");
		QTest::newRow("scene change") << reasonText(Reason::SceneChanged) << false;
		QTest::newRow("pause") << reasonText(Reason::RecordingPaused) << false;
		QTest::newRow("resume") << reasonText(Reason::RecordingResumed, "00:01:05") << false;
		QTest::newRow("no reason") << QString() << true;
		QTest::newRow("another reason") << reasonText(Reason::StartNotPressed) << true;
		// Matches only the beginning of an automatic reason, which is not enough to be recognised.
		QTest::newRow("its start only") << QString("automatic mark: scene") << true;
	}
	void automaticMarksAskForNoNote()
	{
		QFETCH(QString, reason);
		QFETCH(bool, noNote);
		Marker mark;
		mark.type = MarkerType::Mark;
		// The note is empty in each row, so the reason alone decides whether the issue appears.
		mark.start = {TimeQuality::Exact, 1000, QString(), reason};
		QCOMPARE(mark.issues().contains(MarkerIssue::NoNote), noNote);
		Reason parsed;
		QString argument;
		// Only the resume row gets here. Its reason must parse back to the time it was built with.
		if (reason.startsWith("automatic mark: recording resumed")) {
			QVERIFY(parseReason(reason, &parsed, &argument));
			QCOMPARE(argument, QString("00:01:05"));
		}
	}
};

QTEST_GUILESS_MAIN(QuickNotesTest)
#include "test-quick-notes.moc"
