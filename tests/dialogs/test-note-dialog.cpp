/*
 * Checks a note dialog by building it, driving its widgets as a user would and comparing what its
 * getters report. The tests build a NoteDialog directly, and most look its child widgets up
 * through partsOf(), so they depend on widget types, texts and layout rather than on the dialog's
 * private members. Tests that open a modal window first queue a reaction in a ModalAnswer, because
 * the call that opens the window blocks until something closes it. Table-driven tests take their
 * rows from the slot of the same name ending in _data, which Qt Test runs first.
 */
#include "dialogs/note-dialog.hpp"

#include "tests/dialogs/dialog-parts.hpp"
#include "tests/support/modal-answer.hpp"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

using namespace tallyhook;

namespace {

// The answers that the END flow offers when no clip seems to be open.
QList<NoteChoice> endChoices()
{
	// Each entry holds the label, the offset in milliseconds that chosenOffsetMs() reports, and a
	// flag that makes the spin boxes supply the offset instead. An offset of -1 means the time is
	// unknown. The order matters: tests address the answers by index and expect the custom one at
	// 1.
	return {{QStringLiteral("It ended just now"), 0, false},
		{QStringLiteral("It ended earlier"), 0, true},
		{QStringLiteral("Don't know"), -1, false}};
}

// Borrowed pointers into one dialog, which keeps ownership, so they must not outlive it. A part
// that the dialog did not build stays null, or an empty list for the radio buttons.
struct NoteParts {
	QLineEdit *note = nullptr;
	QList<QRadioButton *> radios;
	QSpinBox *minutes = nullptr;
	QSpinBox *seconds = nullptr;
	QDialogButtonBox *buttons = nullptr;
};

NoteParts partsOf(NoteDialog &dialog)
{
	NoteParts parts;
	// The spin boxes hold line edits of their own; the note field is the dialog's direct child.
	const QList<QLineEdit *> edits = dialog.findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
	// With none or several candidates the pointer stays null, so a changed structure shows up as a
	// missing note field instead of a wrong pick.
	if (edits.size() == 1)
		parts.note = edits.first();
	parts.radios = dialog.findChildren<QRadioButton *>();
	const QList<QSpinBox *> spins = dialog.findChildren<QSpinBox *>();
	// The two spin boxes are told apart by suffix alone, including its leading space; a changed
	// suffix leaves the matching pointer null.
	for (QSpinBox *spin : spins) {
		if (spin->suffix() == QLatin1String(" min"))
			parts.minutes = spin;
		else if (spin->suffix() == QLatin1String(" sec"))
			parts.seconds = spin;
	}
	parts.buttons = dialog.findChild<QDialogButtonBox *>();
	return parts;
}

// Searches at every depth, so labels inside nested rows are included as well.
QStringList labelTexts(QWidget &widget)
{
	QStringList texts;
	const QList<QLabel *> labels = widget.findChildren<QLabel *>();
	for (QLabel *label : labels)
		texts << label->text();
	return texts;
}

// On the indicator: the middle of a wide radio button lies outside its clickable area.
void clickRadio(QRadioButton *radio)
{
	// Half the height serves for both coordinates: a button 20 pixels high is clicked at (10, 10),
	// near its left edge.
	QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(radio->height() / 2, radio->height() / 2));
}

// The row is the parent widget of the minutes box. isVisible() is false until the window itself is
// shown, so a test must call show() before it can expect true here; a dialog without the row also
// gives false.
bool rowShown(const NoteParts &parts)
{
	return parts.minutes && parts.minutes->parentWidget()->isVisible();
}

} // namespace

class NoteDialogTest : public QObject {
	Q_OBJECT

private slots:
	void withoutAnswers();
	void withAnswers();
	void defaultChoice_data();
	void defaultChoice();
	void customOffset_data();
	void customOffset();
	void switchingAnswers();
	void saving_data();
	void saving();
	void cancelNeverAsks_data();
	void cancelNeverAsks();
	void enterSaves();
	void wrappedPromptShowsWholeInATheme();
};

void NoteDialogTest::withoutAnswers()
{
	// A prompt is passed although there are no answers. The exact label list below shows that it
	// must then be left out.
	NoteDialog dialog(nullptr, QStringLiteral("Add mark"), QStringLiteral("Mark at 00:01:02"),
			  QStringLiteral("When was it?"), {}, 0, false);
	const NoteParts parts = partsOf(dialog);

	QCOMPARE(dialog.windowTitle(), QStringLiteral("Add mark"));
	QCOMPARE(dialog.minimumWidth(), 380);
	QVERIFY(parts.note);
	QVERIFY(parts.note->text().isEmpty());
	QCOMPARE(parts.note->placeholderText(), QStringLiteral("What happened?"));
	QCOMPARE(dialog.focusWidget(), parts.note);

	const QStringList texts = labelTexts(dialog);
	QCOMPARE(texts, QStringList({QStringLiteral("Mark at 00:01:02"), QStringLiteral("Note (optional):")}));
	// findChild() returns the first match, here the label with the mark's time, which is the one
	// expected in bold.
	auto *question = dialog.findChild<QLabel *>();
	QVERIFY(question->font().bold());
	QVERIFY(question->wordWrap());

	QVERIFY(parts.radios.isEmpty());
	QVERIFY(!parts.minutes && !parts.seconds);
	const QList<QFrame *> frames = dialog.findChildren<QFrame *>();
	// QLabel derives from QFrame, so this list contains the labels too. Only the HLine shape
	// identifies a separator.
	for (QFrame *frame : frames)
		QVERIFY(frame->frameShape() != QFrame::HLine);
	QCOMPARE(dialog.chosenOffsetMs(), qint64(0));

	QVERIFY(parts.buttons);
	QCOMPARE(parts.buttons->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Cancel);
}

void NoteDialogTest::withAnswers()
{
	NoteDialog dialog(nullptr, QStringLiteral("End clip"), QStringLiteral("Clip end at 00:20:00"),
			  QStringLiteral("When did it end?"), endChoices(), 0, true);
	const NoteParts parts = partsOf(dialog);
	auto *layout = qobject_cast<QVBoxLayout *>(dialog.layout());
	QVERIFY(layout);

	QCOMPARE(parts.radios.size(), 3);
	QCOMPARE(parts.radios.at(0)->text(), QStringLiteral("It ended just now"));
	QCOMPARE(parts.radios.at(1)->text(), QStringLiteral("It ended earlier"));
	QCOMPARE(parts.radios.at(2)->text(), QStringLiteral("Don't know"));

	// Separator and prompt sit between the note field and the first answer.
	const int noteAt = layout->indexOf(parts.note);
	const int firstAnswerAt = layout->indexOf(parts.radios.at(0));
	QVERIFY(noteAt >= 0 && firstAnswerAt > noteAt);
	bool separator = false;
	QLabel *prompt = nullptr;
	// Walks the layout items strictly between the note and the first answer. Items without a
	// widget give null, which qobject_cast passes through as null.
	for (int i = noteAt + 1; i < firstAnswerAt; ++i) {
		QWidget *widget = layout->itemAt(i)->widget();
		// The shape check is needed because a QLabel also casts to QFrame.
		if (auto *line = qobject_cast<QFrame *>(widget); line && line->frameShape() == QFrame::HLine)
			separator = line->frameShadow() == QFrame::Sunken;
		if (auto *label = qobject_cast<QLabel *>(widget))
			prompt = label;
	}
	QVERIFY(separator);
	QVERIFY(prompt);
	QCOMPARE(prompt->text(), QStringLiteral("When did it end?"));
	QVERIFY(prompt->wordWrap());

	// The minutes-and-seconds row follows the custom answer directly.
	QVERIFY(parts.minutes && parts.seconds);
	QWidget *row = parts.minutes->parentWidget();
	QCOMPARE(parts.seconds->parentWidget(), row);
	// Hidden or not, the row keeps its place in the layout, so this holds although answer 0 is the
	// one checked.
	QCOMPARE(layout->indexOf(row), layout->indexOf(parts.radios.at(1)) + 1);
	QCOMPARE(row->layout()->contentsMargins(), QMargins(24, 0, 0, 0));
	QCOMPARE(parts.minutes->minimum(), 0);
	QCOMPARE(parts.minutes->maximum(), 999);
	QCOMPARE(parts.minutes->value(), 0);
	QCOMPARE(parts.seconds->minimum(), 0);
	QCOMPARE(parts.seconds->maximum(), 59);
	QCOMPARE(parts.seconds->value(), 30);
	QVERIFY(labelTexts(*row).contains(QStringLiteral("ago")));
}

void NoteDialogTest::defaultChoice_data()
{
	QTest::addColumn<int>("defaultChoice");
	QTest::addColumn<int>("checked");
	QTest::addColumn<qint64>("offset");
	QTest::addColumn<bool>("customRow");

	// An index outside the list is expected to land on the nearest end: with three answers, -2
	// selects 0 and 7 selects 2. The int limits cover the extremes of the same rule.
	QTest::newRow("first") << 0 << 0 << qint64(0) << false;
	QTest::newRow("custom, 30 sec preset") << 1 << 1 << qint64(30000) << true;
	QTest::newRow("don't know") << 2 << 2 << qint64(-1) << false;
	QTest::newRow("below range") << -2 << 0 << qint64(0) << false;
	QTest::newRow("above range") << 7 << 2 << qint64(-1) << false;
	QTest::newRow("int min") << std::numeric_limits<int>::min() << 0 << qint64(0) << false;
	QTest::newRow("int max") << std::numeric_limits<int>::max() << 2 << qint64(-1) << false;
}

void NoteDialogTest::defaultChoice()
{
	QFETCH(int, defaultChoice);
	QFETCH(int, checked);
	QFETCH(qint64, offset);
	QFETCH(bool, customRow);

	NoteDialog dialog(nullptr, QStringLiteral("End clip"), QStringLiteral("Clip end"), QStringLiteral("When?"),
			  endChoices(), defaultChoice, false);
	// Needed for rowShown(), which reports false for any dialog that is not on screen.
	dialog.show();
	const NoteParts parts = partsOf(dialog);

	for (int i = 0; i < parts.radios.size(); ++i)
		QCOMPARE(parts.radios.at(i)->isChecked(), i == checked);
	QCOMPARE(dialog.chosenOffsetMs(), offset);
	QCOMPARE(rowShown(parts), customRow);
	// The initial check must not pull the focus to the spin boxes.
	QCOMPARE(dialog.focusWidget(), parts.note);
}

void NoteDialogTest::customOffset_data()
{
	QTest::addColumn<int>("minutes");
	QTest::addColumn<int>("seconds");
	QTest::addColumn<qint64>("offset");

	// The offset is minutes * 60000 + seconds * 1000, so 2 min 5 sec gives 120000 + 5000 = 125000.
	QTest::newRow("2 min 5 sec") << 2 << 5 << qint64(125000);
	QTest::newRow("nothing ago") << 0 << 0 << qint64(0);
	QTest::newRow("one minute") << 1 << 0 << qint64(60000);
	QTest::newRow("largest") << 999 << 59 << qint64(59999000);
	// QSpinBox clamps setValue() to its range, so 1000 and 60 become 999 and 59 and the result
	// equals the row above.
	QTest::newRow("beyond the ranges") << 1000 << 60 << qint64(59999000);
}

void NoteDialogTest::customOffset()
{
	QFETCH(int, minutes);
	QFETCH(int, seconds);
	QFETCH(qint64, offset);

	// Default index 1 checks the custom answer, so the spin boxes decide the offset. The dialog is
	// never shown, so the result must not depend on the row being visible.
	NoteDialog dialog(nullptr, QStringLiteral("End clip"), QStringLiteral("Clip end"), QStringLiteral("When?"),
			  endChoices(), 1, false);
	const NoteParts parts = partsOf(dialog);
	QVERIFY(parts.minutes && parts.seconds);
	parts.minutes->setValue(minutes);
	parts.seconds->setValue(seconds);
	QCOMPARE(dialog.chosenOffsetMs(), offset);
}

void NoteDialogTest::switchingAnswers()
{
	NoteDialog dialog(nullptr, QStringLiteral("End clip"), QStringLiteral("Clip end"), QStringLiteral("When?"),
			  endChoices(), 1, false);
	dialog.show();
	// QApplication::focusWidget() only reports a widget of the active window, so the focus checks
	// below need the activation first.
	QVERIFY(QTest::qWaitForWindowActive(&dialog));
	const NoteParts parts = partsOf(dialog);
	QVERIFY(parts.minutes && parts.seconds);
	QVERIFY(rowShown(parts));
	QCOMPARE(QApplication::focusWidget(), parts.note);

	parts.minutes->setValue(7);
	// Taken while the row is visible, as the reference for the dialog shrinking without the row
	// and returning to exactly this height with it.
	const int tallHeight = dialog.height();

	clickRadio(parts.radios.at(0));
	QVERIFY(parts.radios.at(0)->isChecked());
	QVERIFY(!rowShown(parts));
	QVERIFY(dialog.height() < tallHeight);
	QCOMPARE(dialog.chosenOffsetMs(), qint64(0));

	clickRadio(parts.radios.at(1));
	QVERIFY(rowShown(parts));
	QCOMPARE(dialog.height(), tallHeight);
	QCOMPARE(QApplication::focusWidget(), parts.minutes);
	auto *minutesText = parts.minutes->findChild<QLineEdit *>();
	QVERIFY(minutesText);
	// The old value is selected so that typing replaces it instead of adding digits to it.
	QCOMPARE(minutesText->selectedText(), QStringLiteral("7"));
	QCOMPARE(parts.seconds->value(), 30);
	// Hiding the row must not reset it: 7 * 60000 + 30 * 1000 = 450000.
	QCOMPARE(dialog.chosenOffsetMs(), qint64(450000));

	clickRadio(parts.radios.at(2));
	QVERIFY(!rowShown(parts));
	QCOMPARE(dialog.chosenOffsetMs(), qint64(-1));
}

void NoteDialogTest::saving_data()
{
	QTest::addColumn<QString>("typed");
	QTest::addColumn<bool>("confirm");
	QTest::addColumn<QString>("boxAnswer"); // empty: no "No note" box may appear
	QTest::addColumn<bool>("closed");
	QTest::addColumn<QString>("note");

	// Ten characters repeated 500 times make 5000; trimming drops the final blank, so 4999 must
	// come back uncut.
	const QString longText = QStringLiteral("long note ").repeated(500);

	QTest::newRow("blanks, go back") << QStringLiteral("   ") << true << QStringLiteral("Go back") << false
					 << QString();
	QTest::newRow("empty, go back") << QString() << true << QStringLiteral("Go back") << false << QString();
	QTest::newRow("empty, escape") << QString() << true << QStringLiteral("Escape") << false << QString();
	QTest::newRow("blanks, save without note")
		<< QStringLiteral(" \t ") << true << QStringLiteral("Save without note") << true << QString();
	// With confirm off, an empty note is accepted without a question.
	QTest::newRow("empty, not asked") << QString() << false << QString() << true << QString();
	QTest::newRow("words trimmed, inner blanks kept")
		<< QStringLiteral("  first  take \t") << true << QString() << true << QStringLiteral("first  take");
	// Would come back altered if the note were used as a pattern for QString::arg().
	QTest::newRow("percent signs") << QStringLiteral("%1 and %2") << true << QString() << true
				       << QStringLiteral("%1 and %2");
	QTest::newRow("emoji") << QStringLiteral("🎬 great shot ✂️") << true << QString() << true
			       << QStringLiteral("🎬 great shot ✂️");
	QTest::newRow("long text") << longText << true << QString() << true << longText.trimmed();
}

void NoteDialogTest::saving()
{
	QFETCH(QString, typed);
	QFETCH(bool, confirm);
	QFETCH(QString, boxAnswer);
	QFETCH(bool, closed);
	QFETCH(QString, note);

	NoteDialog dialog(nullptr, QStringLiteral("Add mark"), QStringLiteral("Mark at 00:01:02"), QString(), {}, 0,
			  confirm);
	dialog.show();
	QVERIFY(QTest::qWaitForWindowActive(&dialog));
	const NoteParts parts = partsOf(dialog);
	parts.note->setText(typed);

	QMessageBox::Icon icon = QMessageBox::NoIcon;
	QStringList buttonTexts;
	QList<QMessageBox::ButtonRole> roles;
	QString defaultText;
	ModalAnswer answers;
	if (!boxAnswer.isEmpty()) {
		// Queued before the click, since the box opens during it. The lambda only records what it
		// sees, as a failing QCOMPARE does a bare return, which does not fit a lambda returning
		// bool; the comparisons follow once the click has returned.
		answers.then("QMessageBox", [&](QWidget *modal) {
			auto *box = qobject_cast<QMessageBox *>(modal);
			icon = box->icon();
			const QList<QAbstractButton *> buttons = box->buttons();
			for (QAbstractButton *button : buttons) {
				buttonTexts << button->text();
				roles << box->buttonRole(button);
			}
			// A box without a default button yields an empty text, which fails the later
			// comparison instead of dereferencing null.
			defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
			if (boxAnswer == QLatin1String("Escape"))
				return ModalAnswer::press(Qt::Key_Escape)(modal);
			return ModalAnswer::click(boxAnswer)(modal);
		});
	}

	// A real click moves the focus to Save; "Go back" must bring it back to the note.
	QTest::mouseClick(parts.buttons->button(QDialogButtonBox::Save), Qt::LeftButton);

	QVERIFY2(answers.allAnswered(), qPrintable(answers.failures().join(QLatin1Char(';'))));
	QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(QLatin1Char(','))));
	QCOMPARE(dialog.isVisible(), !closed);
	// QDialog's result starts out as Rejected, so for a dialog still open this means that nothing
	// has accepted it.
	QCOMPARE(dialog.result(), closed ? int(QDialog::Accepted) : int(QDialog::Rejected));
	QCOMPARE(dialog.note(), note);
	// Trimming applies to what note() returns; the field keeps the text exactly as typed.
	QCOMPARE(parts.note->text(), typed);
	if (!closed)
		QCOMPARE(dialog.focusWidget(), parts.note);

	if (!boxAnswer.isEmpty()) {
		const ModalAnswer::Seen seen = answers.seen().first();
		QCOMPARE(seen.title, QStringLiteral("No note"));
		QCOMPARE(seen.text, QStringLiteral("Are you sure you want to save this without a note?"));
		QCOMPARE(seen.informativeText, QStringLiteral("You can still add one later in the Zara Dudor list."));
		QCOMPARE(icon, QMessageBox::Question);
		QCOMPARE(buttonTexts.size(), 2);
		QVERIFY(buttonTexts.contains(QStringLiteral("Save without note")));
		QVERIFY(buttonTexts.contains(QStringLiteral("Go back")));
		// Both lists were filled in the same loop, so a text's index finds its role whatever order
		// the buttons come in.
		QCOMPARE(roles.at(buttonTexts.indexOf(QStringLiteral("Save without note"))), QMessageBox::AcceptRole);
		QCOMPARE(roles.at(buttonTexts.indexOf(QStringLiteral("Go back"))), QMessageBox::RejectRole);
		QCOMPARE(defaultText, QStringLiteral("Go back"));
	}
}

void NoteDialogTest::cancelNeverAsks_data()
{
	QTest::addColumn<bool>("escape");

	QTest::newRow("Cancel button") << false;
	QTest::newRow("Escape key") << true;
}

void NoteDialogTest::cancelNeverAsks()
{
	QFETCH(bool, escape);

	// An empty note with confirm on is the case in which Save would ask, so a question on
	// cancelling would show up in unexpected().
	NoteDialog dialog(nullptr, QStringLiteral("Add mark"), QStringLiteral("Mark"), QString(), {}, 0, true);
	ModalAnswer answers;
	answers.then("NoteDialog",
		     escape ? ModalAnswer::press(Qt::Key_Escape) : ModalAnswer::click(QDialogButtonBox::Cancel));

	QCOMPARE(dialog.exec(), int(QDialog::Rejected));
	QVERIFY(answers.allAnswered());
	QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(QLatin1Char(','))));
}

void NoteDialogTest::enterSaves()
{
	NoteDialog dialog(nullptr, QStringLiteral("End clip"), QStringLiteral("Clip end"), QStringLiteral("When?"),
			  endChoices(), 0, true);
	ModalAnswer answers;
	answers.then("NoteDialog", [](QWidget *modal) {
		// Types into whatever has the focus instead of looking up the note field, so the test also
		// fails if the dialog opens with the focus elsewhere.
		QWidget *field = modal->focusWidget();
		QTest::keyClicks(field, QStringLiteral(" crowd goes wild "));
		QTest::keyClick(field, Qt::Key_Return);
		return true;
	});

	QCOMPARE(dialog.exec(), int(QDialog::Accepted));
	QVERIFY(answers.allAnswered());
	QVERIFY(answers.unexpected().isEmpty());
	// The surrounding blanks are typed on purpose and must be trimmed on this path too.
	QCOMPARE(dialog.note(), QStringLiteral("crowd goes wild"));
	QCOMPARE(dialog.chosenOffsetMs(), qint64(0));
}

// A theme's larger font (OBS themes set one in their style sheet) must not
// leave a wrapped prompt line cut short.
void NoteDialogTest::wrappedPromptShowsWholeInATheme()
{
	// Applies to the whole application and is set before the dialog exists, so the dialog is laid
	// out with the larger font from the start.
	qApp->setStyleSheet(QStringLiteral("QWidget { font-size: 13pt; }"));
	{
		const QString prompt = QStringLiteral("START was not pressed for this moment. When did it start?");
		NoteDialog dialog(
			nullptr, QStringLiteral("Clip end"), QStringLiteral("Clip end at 00:00:10"), prompt,
			{{QStringLiteral("It started earlier"), 0, true}, {QStringLiteral("Don't know"), -1, false}}, 1,
			false);
		dialog.show();
		QVERIFY(QTest::qWaitForWindowExposed(&dialog));
		QLabel *label = nullptr;
		for (QLabel *l : dialog.findChildren<QLabel *>()) {
			if (l->text() == prompt)
				label = l;
		}
		QVERIFY(label);
		// heightForWidth() gives the height that the wrapped text needs at the label's current
		// width. The check is retried because layout changes may arrive through later events.
		QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
			     qPrintable(QStringLiteral("%1 < %2")
						.arg(label->height())
						.arg(label->heightForWidth(label->width()))));
	}
	// The inner block has already destroyed the dialog, so only the application's own style is
	// reset here.
	qApp->setStyleSheet(QString());
}

// Generates main() with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(NoteDialogTest)
#include "test-note-dialog.moc"
