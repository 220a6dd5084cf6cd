#include "dialogs/session-notes-dialog.hpp"

#include "tests/dialogs/dialog-parts.hpp"
#include "tests/support/modal-answer.hpp"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace tallyhook;

namespace {

struct NotesParts {
	QPlainTextEdit *session = nullptr;
	QPlainTextEdit *closing = nullptr;
	QDialogButtonBox *buttons = nullptr;
};

bool findParts(QWidget &dialog, NotesParts &parts)
{
	const QList<QPlainTextEdit *> boxes = dialog.findChildren<QPlainTextEdit *>();
	if (boxes.size() != 2)
		return false;
	parts.session = boxes.at(0);
	parts.closing = boxes.at(1);
	parts.buttons = dialog.findChild<QDialogButtonBox *>();
	return parts.buttons;
}

} // namespace

class SessionNotesDialogTest : public QObject {
	Q_OBJECT

private slots:
	void texts_data();
	void texts();
	void readBack_data();
	void readBack();
	void tabMovesFocus();
	void cancel_data();
	void cancel();
};

void SessionNotesDialogTest::texts_data()
{
	QTest::addColumn<int>("kind");
	QTest::addColumn<QString>("title");
	QTest::addColumn<QString>("placeholder");

	QTest::newRow("stream") << int(SessionKind::Stream) << QStringLiteral("Stream notes")
				<< QStringLiteral("What is this stream about?");
	QTest::newRow("recording") << int(SessionKind::Recording) << QStringLiteral("Recording notes")
				   << QStringLiteral("What is this recording about?");
}

void SessionNotesDialogTest::texts()
{
	QFETCH(int, kind);
	QFETCH(QString, title);
	QFETCH(QString, placeholder);

	SessionNotesDialog dialog(nullptr, SessionKind(kind), QString(), QString());
	NotesParts parts;
	QVERIFY(findParts(dialog, parts));

	QCOMPARE(dialog.windowTitle(), title);
	QCOMPARE(dialog.minimumWidth(), 420);
	QCOMPARE(parts.session->placeholderText(), placeholder);
	QCOMPARE(parts.closing->placeholderText(), QStringLiteral("Anything to remember when editing?"));
	QStringList labels;
	for (QLabel *label : dialog.findChildren<QLabel *>())
		labels << label->text();
	QCOMPARE(labels, QStringList({QStringLiteral("Overall note (top of the file):"),
				      QStringLiteral("Closing note (bottom of the file):")}));
	QCOMPARE(parts.buttons->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Cancel);
	QCOMPARE(dialog.focusWidget(), parts.session);
}

void SessionNotesDialogTest::readBack_data()
{
	QTest::addColumn<QString>("sessionIn");
	QTest::addColumn<QString>("closingIn");
	QTest::addColumn<QString>("typedClosing");
	QTest::addColumn<QString>("sessionOut");
	QTest::addColumn<QString>("closingOut");

	const QString longText = QStringLiteral("A long line of notes about the session.\n").repeated(600);

	QTest::newRow("unchanged, trimmed") << QStringLiteral("  Intro\n") << QStringLiteral("\nBye  ") << QString()
					    << QStringLiteral("Intro") << QStringLiteral("Bye");
	QTest::newRow("blanks and empty lines only")
		<< QStringLiteral(" \n\n \t\n") << QString() << QString() << QString() << QString();
	QTest::newRow("inner empty lines kept")
		<< QStringLiteral("\n\nFirst part\n\nSecond part\n\n") << QStringLiteral("one\ntwo") << QString()
		<< QStringLiteral("First part\n\nSecond part") << QStringLiteral("one\ntwo");
	QTest::newRow("percent and emoji")
		<< QStringLiteral("%1 of %2 🎬") << QStringLiteral("✂️ cut %1") << QString()
		<< QStringLiteral("%1 of %2 🎬") << QStringLiteral("✂️ cut %1");
	QTest::newRow("long text") << longText << QString() << QString() << longText.trimmed() << QString();
	QTest::newRow("typed closing note") << QStringLiteral("Intro") << QString() << QStringLiteral("  wrap up  ")
					    << QStringLiteral("Intro") << QStringLiteral("wrap up");
}

void SessionNotesDialogTest::readBack()
{
	QFETCH(QString, sessionIn);
	QFETCH(QString, closingIn);
	QFETCH(QString, typedClosing);
	QFETCH(QString, sessionOut);
	QFETCH(QString, closingOut);

	SessionNotesDialog dialog(nullptr, SessionKind::Recording, sessionIn, closingIn);
	QString shownSession;
	QString shownClosing;
	ModalAnswer answers;
	answers.then("SessionNotesDialog", [&](QWidget *modal) {
		NotesParts parts;
		if (!findParts(*modal, parts))
			return false;
		shownSession = parts.session->toPlainText();
		shownClosing = parts.closing->toPlainText();
		if (!typedClosing.isEmpty())
			QTest::keyClicks(parts.closing, typedClosing);
		parts.buttons->button(QDialogButtonBox::Save)->click();
		return true;
	});

	QCOMPARE(dialog.exec(), int(QDialog::Accepted));
	QVERIFY2(answers.allAnswered(), qPrintable(answers.failures().join(QLatin1Char(';'))));
	QCOMPARE(shownSession, sessionIn);
	QCOMPARE(shownClosing, closingIn);
	QCOMPARE(dialog.sessionNote(), sessionOut);
	QCOMPARE(dialog.closingNote(), closingOut);
}

void SessionNotesDialogTest::tabMovesFocus()
{
	SessionNotesDialog dialog(nullptr, SessionKind::Stream, QStringLiteral("Overall"), QStringLiteral("End"));
	dialog.show();
	QVERIFY(QTest::qWaitForWindowActive(&dialog));
	NotesParts parts;
	QVERIFY(findParts(dialog, parts));
	QCOMPARE(QApplication::focusWidget(), parts.session);

	QTest::keyClick(parts.session, Qt::Key_Tab);
	QCOMPARE(QApplication::focusWidget(), parts.closing);
	QCOMPARE(parts.session->toPlainText(), QStringLiteral("Overall"));

	QTest::keyClick(parts.closing, Qt::Key_Tab);
	QVERIFY(QApplication::focusWidget() != parts.closing);
	QCOMPARE(parts.closing->toPlainText(), QStringLiteral("End"));
}

void SessionNotesDialogTest::cancel_data()
{
	QTest::addColumn<bool>("escape");

	QTest::newRow("Cancel button") << false;
	QTest::newRow("Escape key") << true;
}

void SessionNotesDialogTest::cancel()
{
	QFETCH(bool, escape);

	SessionNotesDialog dialog(nullptr, SessionKind::Recording, QStringLiteral("a"), QStringLiteral("b"));
	ModalAnswer answers;
	answers.then("SessionNotesDialog", [escape](QWidget *modal) {
		NotesParts parts;
		if (!findParts(*modal, parts))
			return false;
		parts.session->setPlainText(QStringLiteral("edited"));
		if (escape)
			return ModalAnswer::press(Qt::Key_Escape)(modal);
		parts.buttons->button(QDialogButtonBox::Cancel)->click();
		return true;
	});

	QCOMPARE(dialog.exec(), int(QDialog::Rejected));
	QVERIFY2(answers.allAnswered(), qPrintable(answers.failures().join(QLatin1Char(';'))));
	QVERIFY(answers.unexpected().isEmpty());
}

QTEST_MAIN(SessionNotesDialogTest)
#include "test-session-notes-dialog.moc"
