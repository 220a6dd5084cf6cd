// Every word the panel and its dialogs show comes from the module's locale.
// Under the fake host's pseudo-locale each locale text is marked ⟦like this⟧:
// a visible text with a letter outside the marks that is not the user's own
// data (a note, a path, a time) was written into the code. Every language
// must fit the panel at its narrowest. And the locale files agree with each
// other and with the code.

#include "dialogs/point-editor.hpp"
#include "dock/panel-words.hpp"
#include "dock/quick-notes-dialog.hpp"
#include "tests/dock/dock-fixture.hpp"
#include "tests/support/marker-builders.hpp"
#include "tests/support/modal-answer.hpp"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTimer>

#include <obs-module.h>

#include <functional>

using namespace tallyhook;

namespace {

const QChar markOpen(0x27E6);
const QChar markClose(0x27E7);

// The user's own words in these tests: shown as typed, in any language.
const QStringList userNotes = {"free kick", "great save", "a chat moment", "boss fight", "overall", "closing"};

// A time as the notes file writes it, and the numbers of a spin box.
const QRegularExpression timeOrNumber(QStringLiteral("~?(\\d+:\\d\\d:\\d\\d|\\?\\?:\\?\\?:\\?\\?|--:--:--)|\\d+"));

// The text without its marked parts, outermost first.
QString unmarked(const QString &text)
{
	QString rest;
	int depth = 0;
	for (const QChar c : text) {
		if (c == markOpen)
			++depth;
		else if (c == markClose && depth > 0)
			--depth;
		else if (depth == 0)
			rest += c;
	}
	return rest;
}

QString plain(const QString &text)
{
	if (!Qt::mightBeRichText(text))
		return text;
	QTextDocument document;
	document.setHtml(text);
	return document.toPlainText();
}

// Collects what widgets show and finds the words that did not come from the locale.
class Words {
public:
	explicit Words(QStringList userData) : data(std::move(userData)) {}

	void text(const QString &where, const QString &shown)
	{
		QString rest = unmarked(plain(shown));
		// A path alone is the user's: a tooltip that shows it whole.
		if (rest.startsWith(QLatin1Char('/')) && !rest.contains(QLatin1Char('\n')))
			rest.clear();
		for (const QString &datum : data)
			rest.remove(datum);
		rest.remove(timeOrNumber);
		for (const QChar c : rest) {
			if (c.isLetter()) {
				problems << QStringLiteral("%1: \"%2\"").arg(where, shown);
				return;
			}
		}
		if (!shown.trimmed().isEmpty())
			++checked;
	}

	void widget(QWidget *root)
	{
		QList<QWidget *> widgets = root->findChildren<QWidget *>();
		widgets.prepend(root);
		for (QWidget *w : widgets) {
			if (!w->isVisibleTo(root) && w != root)
				continue;
			const QString name = QString::fromLatin1(w->metaObject()->className()) + "#" + w->objectName();
			if (w->isWindow())
				text(name + " title", w->windowTitle());
			text(name + " tooltip", w->toolTip());
			text(name + " accessible name", w->accessibleName());
			if (auto *label = qobject_cast<QLabel *>(w))
				text(name, label->text());
			if (auto *button = qobject_cast<QAbstractButton *>(w)) {
				text(name, button->text());
				if (auto *push = qobject_cast<QPushButton *>(w); push && push->menu())
					menu(name, push->menu());
			}
			if (auto *group = qobject_cast<QGroupBox *>(w))
				text(name, group->title());
			if (auto *combo = qobject_cast<QComboBox *>(w)) {
				for (int i = 0; i < combo->count(); ++i)
					text(name, combo->itemText(i));
			}
			if (auto *edit = qobject_cast<QLineEdit *>(w))
				text(name + " placeholder", edit->placeholderText());
			if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
				text(name + " placeholder", edit->placeholderText());
			if (auto *spin = qobject_cast<QSpinBox *>(w))
				text(name + " suffix", spin->suffix());
			if (auto *view = qobject_cast<QAbstractItemView *>(w))
				items(name, view);
		}
	}

	QStringList problems;
	int checked = 0;

private:
	void menu(const QString &where, QMenu *menu)
	{
		for (QAction *action : menu->actions()) {
			text(where + " menu", action->text());
			text(where + " menu tooltip",
			     action->toolTip() == action->text().remove('&') ? QString() : action->toolTip());
		}
	}

	void items(const QString &where, QAbstractItemView *view)
	{
		const QAbstractItemModel *model = view->model();
		for (int column = 0; column < model->columnCount(); ++column)
			text(where + " header", model->headerData(column, Qt::Horizontal).toString());
		for (int row = 0; row < model->rowCount(); ++row) {
			for (int column = 0; column < model->columnCount(); ++column) {
				const QModelIndex index = model->index(row, column);
				text(where + " cell", index.data(Qt::DisplayRole).toString());
				text(where + " cell tooltip", index.data(Qt::ToolTipRole).toString());
			}
		}
	}

	QStringList data;
};

// How wide a button must be: as wide as its style makes it (the panel), or
// wide enough for its text (a dialog's small step buttons are narrower than
// the style's minimum on purpose).
enum class Buttons { styleWidth, textWidth };

// Where a widget shows less than its words: a button, one-line label or
// combo box narrower than its text, a wrapped line shorter than its lines, a
// time cut off in its field, a progress bar's text wider than the bar.
QStringList cutWords(QWidget *root, Buttons buttons)
{
	static const QRegularExpression time(QStringLiteral("^~?\\d+:\\d\\d:\\d\\d$"));
	QStringList cut;
	const auto check = [&cut, root](bool fits, QWidget *w, const QString &shown) {
		if (!fits)
			cut << QStringLiteral("%1 %2#%3: \"%4\" (%5 px wide)")
					.arg(root->metaObject()->className(), w->metaObject()->className(),
					     w->objectName(), shown)
					.arg(w->width());
	};
	QList<QWidget *> widgets = root->findChildren<QWidget *>();
	for (QWidget *w : widgets) {
		if (!w->isVisible())
			continue;
		if (auto *button = qobject_cast<QAbstractButton *>(w)) {
			bool fits = button->width() >= button->minimumSizeHint().width();
			if (auto *push = qobject_cast<QPushButton *>(w);
			    !fits && push && buttons == Buttons::textWidth) {
				QStyleOptionButton option;
				option.initFrom(push);
				const QRect contents =
					push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
				fits = contents.width() >=
				       push->fontMetrics().horizontalAdvance(QString(push->text()).remove('&'));
			}
			check(fits, w, button->text());
		}
		if (auto *combo = qobject_cast<QComboBox *>(w))
			check(combo->width() >= combo->minimumSizeHint().width(), w, combo->currentText());
		if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
			if (label->wordWrap())
				check(label->height() >= label->heightForWidth(label->width()), w, label->text());
			else
				check(label->width() >= label->minimumSizeHint().width(), w, label->text());
		}
		if (auto *edit = qobject_cast<QLineEdit *>(w); edit && time.match(edit->text()).hasMatch()) {
			// Where QLineEdit paints its text: its contents less its margins.
			QStyleOptionFrame frame;
			frame.initFrom(edit);
			frame.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
											&frame, edit)
							   : 0;
			const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit);
			const QMargins margins = edit->textMargins();
			const int room = contents.width() - margins.left() - margins.right() - 2 * 2;
			check(room >= edit->fontMetrics().horizontalAdvance(edit->text()) + 1, w, edit->text());
		}
		// The bar draws its text inside itself, whatever its width.
		if (auto *bar = qobject_cast<QProgressBar *>(w))
			check(bar->contentsRect().width() >= bar->fontMetrics().horizontalAdvance(bar->text()), w,
			      bar->text());
	}
	// Nor does a control lie over its neighbour, as when a layout has less
	// room than it needs.
	QList<QWidget *> controls;
	for (QWidget *w : widgets) {
		if (w->isVisible() && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w) ||
				       qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) ||
				       qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QProgressBar *>(w)))
			controls << w;
	}
	for (int i = 0; i < controls.size(); ++i) {
		for (int j = i + 1; j < controls.size(); ++j) {
			QWidget *a = controls.at(i);
			QWidget *b = controls.at(j);
			if (a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry()))
				cut << QStringLiteral("%1: \"%2\" and \"%3\" overlap by %4 px")
						.arg(QString::fromLatin1(root->metaObject()->className()),
						     a->property("text").toString(), b->property("text").toString())
						.arg(a->geometry().intersected(b->geometry()).width());
		}
	}
	return cut;
}

// What a test does with each modal widget it meets.
using Look = std::function<void(QWidget *)>;

// Looks at a modal widget, then lets the action answer it.
ModalAnswer::Action seeThen(const Look &look, ModalAnswer::Action answer)
{
	return [look, answer](QWidget *modal) {
		look(modal);
		return answer(modal);
	};
}

ModalAnswer::Action typeNoteAndSave(const QString &note)
{
	return [note](QWidget *modal) {
		modal->findChild<QLineEdit *>()->setText(note);
		return ModalAnswer::click(QDialogButtonBox::Save)(modal);
	};
}

// Clicks the message box's button at that place, whatever its words.
ModalAnswer::Action clickButton(int place)
{
	return [place](QWidget *modal) {
		auto *box = qobject_cast<QMessageBox *>(modal);
		if (!box || box->buttons().size() <= place)
			return false;
		box->buttons().at(place)->click();
		return true;
	};
}

} // namespace

class LocaleWordsTest : public QObject {
	Q_OBJECT

	// The user's data a test's panel shows: its notes and its folder.
	static QStringList userData(const DockFixture &f)
	{
		QStringList data = userNotes;
		data << f.folder() << QDir::toNativeSeparators(f.folder()) << QStringLiteral("rec time notes.txt")
		     << QStringLiteral("rec.mkv");
		return data;
	}

	static void fill(DockFixture &f)
	{
		MarkerSession &s = f.session();
		f.startRecording();
		f.setSeconds(200);
		const int clip = startClip(s, 10000, TimeQuality::Exact, "free kick");
		closeClip(s, clip, 20000, TimeQuality::Estimated, "great save",
			  "END was pressed after the moment ended");
		addMark(s, 30000, "a chat moment");
		addMark(s, 40000);
		addMarker(s, marker(0, MarkerType::Clip,
				    point(TimeQuality::Unknown, 0, QString(), "START was not pressed"),
				    point(TimeQuality::Exact, 50000)));
		startClip(s, 60000, TimeQuality::Exact, "boss fight");
		pressMark(s);
	}

	// The locale files besides en-US.ini, by their names (de-DE, ...).
	static QStringList otherLanguages()
	{
		QStringList names;
		const QStringList files = QDir(QStringLiteral(TALLYHOOK_SOURCE_DIR "/data/locale"))
						  .entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
		for (const QString &file : files) {
			if (file != QLatin1String("en-US.ini"))
				names << QFileInfo(file).completeBaseName();
		}
		return names;
	}

	// The states of the panel whose words differ.
	enum State { idle, recordingWithClipOpen, paused, ended, streaming, cuttingClipFiles };

	static void toState(DockFixture &f, int state)
	{
		if (state == idle)
			return;
		if (state == streaming) {
			fake::setStreamingActive(true);
			f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
			startClip(f.session(), 10000, TimeQuality::Exact, "free kick");
			return;
		}
		fill(f);
		if (state == paused) {
			fake::setRecordingPaused(true);
			f.dock->refreshStatus();
		} else if (state == ended) {
			fake::setRecordingActive(false);
			f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		} else if (state == cuttingClipFiles) {
			f.find<QWidget>("clipFilesRow")->setVisible(true);
			f.find<QProgressBar>("clipFilesProgress")->setValue(420);
		}
	}

private slots:
	void init() { obs_module_set_locale(fake::pseudoLocale); }
	void cleanup() { obs_module_set_locale("en-US"); }

	void panelInEveryState()
	{
		DockFixture f;
		Words words(userData(f));
		f.dock->resize(480, 640);
		f.dock->show();
		words.widget(f.dock.get());

		fill(f);
		words.widget(f.dock.get());

		// The quick notes' buttons: the notes are the user's, the rest the locale's.
		f.session().addQuickNote({"free kick", QuickNoteKind::Mark});
		f.session().addQuickNote({"boss fight", QuickNoteKind::Start});
		words.widget(f.dock.get());

		fake::setRecordingPaused(true);
		f.dock->refreshStatus();
		words.widget(f.dock.get());
		fake::setRecordingPaused(false);

		f.session().useFolder(f.path("notes"));
		words.widget(f.dock.get());

		fake::setRecordingActive(false);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		words.widget(f.dock.get());

		fake::setStreamingActive(true);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		words.widget(f.dock.get());

		QVERIFY2(words.problems.isEmpty(), qPrintable(words.problems.join('\n')));
		QVERIFY(words.checked > 100);
	}

	// START with a clip open, END with and without one, MARK, the time taken
	// at Save, editing with a bad time, deleting and the session notes: every
	// popup, dialog and message box the panel opens, each looked at.
	static void openEveryDialog(DockFixture &f, const Look &look)
	{
		fill(f);
		f.dock->show();
		ModalAnswer answers;

		// START with a clip open: the question, its end, then the start.
		answers.then("QMessageBox", seeThen(look, clickButton(0)))
			.then("NoteDialog", seeThen(look, typeNoteAndSave("great save")))
			.then("NoteDialog", seeThen(look, typeNoteAndSave(QString())))
			.then("QMessageBox", seeThen(look, clickButton(0)));
		f.dock->startPressed();
		// END of the open clip, END without one, MARK.
		answers.then("NoteDialog", seeThen(look, typeNoteAndSave("free kick")));
		f.dock->endPressed();
		answers.then("NoteDialog", seeThen(look, typeNoteAndSave("free kick")));
		f.dock->endPressed();
		answers.then("NoteDialog", seeThen(look, typeNoteAndSave("a chat moment")));
		f.dock->markPressed();
		// The same with the time taken at Save.
		f.find<QCheckBox>("timeOnSave")->setChecked(true);
		answers.then("NoteDialog", seeThen(look, typeNoteAndSave("a chat moment")));
		f.dock->markPressed();

		// Editing a clip with a bad time, and deleting a mark from its dialog.
		f.selectRow(f.list()->model()->rowCount() - 1);
		// The warning box of Save runs in the dialog's own loop, the next step.
		answers.then("EditDialog",
			     seeThen(look,
				     [](QWidget *modal) {
					     // An exact start with a time that is none: Save warns.
					     auto *start = modal->findChild<PointEditor *>();
					     auto *quality = start ? start->findChild<QComboBox *>() : nullptr;
					     if (!quality)
						     return false;
					     quality->setCurrentIndex(quality->findData(int(TimeQuality::Exact)));
					     start->findChildren<QLineEdit *>().first()->setText("no time");
					     ModalAnswer::click(QDialogButtonBox::Save)(modal);
					     return ModalAnswer::click(QDialogButtonBox::Cancel)(modal);
				     }))
			.then("QMessageBox", seeThen(look, clickButton(0)));
		f.dock->editSelected();
		f.selectRow(0);
		answers.then("EditDialog", seeThen(look, [](QWidget *modal) {
				     return ModalAnswer::click(QDialogButtonBox::Cancel)(modal);
			     }));
		f.dock->editSelected();
		answers.then("QMessageBox", seeThen(look, clickButton(1)));
		f.dock->deleteSelected();
		answers.then("SessionNotesDialog", seeThen(look, ModalAnswer::click(QDialogButtonBox::Cancel)));
		f.dock->editSessionNotes();

		// The quick notes with one of each kind, then a refused text and its reason.
		f.session().addQuickNote({"free kick", QuickNoteKind::Mark});
		f.session().addQuickNote({"boss fight", QuickNoteKind::Start});
		answers.then("tallyhook::QuickNotesDialog", seeThen(look, [&look](QWidget *modal) {
				     auto *dialog = static_cast<QuickNotesDialog *>(modal);
				     // Each refusal's reason as the user sees it, once laid out.
				     dialog->findChild<QLineEdit *>("quickNoteText")->setText("free kick");
				     dialog->addNote();
				     QCoreApplication::processEvents();
				     look(modal);
				     dialog->findChild<QLineEdit *>("quickNoteText")->setText(" ");
				     dialog->addNote();
				     QCoreApplication::processEvents();
				     look(modal);
				     dialog->reject();
				     return true;
			     }));
		f.dock->editQuickNotes();

		QVERIFY2(answers.allAnswered() && answers.unexpected().isEmpty(),
			 qPrintable(answers.failures().join('\n') + answers.unexpected().join('\n')));
	}

	void everyPopupAndDialog()
	{
		DockFixture f;
		Words words(userData(f));
		openEveryDialog(f, [&words](QWidget *modal) { words.widget(modal); });
		if (QTest::currentTestFailed())
			return;
		QVERIFY2(words.problems.isEmpty(), qPrintable(words.problems.join('\n')));
		QVERIFY(words.checked > 80);
	}

	// In every language every popup and dialog shows its words whole: no
	// button, one-line label or time field narrower than its text, no wrapped
	// line shorter than its lines.
	void everyDialogFitsItsWords_data()
	{
		QTest::addColumn<QString>("language");
		for (const QString &language : QStringList(QStringLiteral("en-US")) + otherLanguages())
			QTest::newRow(qPrintable(language)) << language;
	}

	void everyDialogFitsItsWords()
	{
		QFETCH(QString, language);
		obs_module_set_locale(language.toUtf8().constData());
		DockFixture f;
		QStringList problems;
		int looked = 0;
		openEveryDialog(f, [&problems, &looked](QWidget *modal) {
			++looked;
			// Qt gives a new window at most two thirds of its screen, and the
			// offscreen screen is 800 px wide: as wide as on a desktop.
			if (modal->width() < modal->sizeHint().width()) {
				modal->resize(modal->sizeHint().width(), modal->height());
				modal->layout()->activate();
			}
			problems << cutWords(modal, Buttons::textWidth);
		});
		if (QTest::currentTestFailed())
			return;
		QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
		QCOMPARE(looked, 16);
	}

	// What the session and the exports report, in words, and the export
	// messages on the panel.
	void messagesAndReports()
	{
		DockFixture f;
		Words words(userData(f) << QStringLiteral("part2.mkv") << QStringLiteral("copy.txt"));
		using Kind = SessionMessage::Kind;
		for (const Kind kind :
		     {Kind::HotkeyClipStarted, Kind::HotkeyClipEnded, Kind::HotkeyMarkSaved, Kind::SavedInEndedSession,
		      Kind::SavedInNewSession, Kind::SavedInNewSessionUnknown, Kind::HandEditNotCopied,
		      Kind::HandEditKept, Kind::NotesNotSaved, Kind::CustomFolderUnusable, Kind::NotesMoved,
		      Kind::RecordingSplit, Kind::QuickNoteClipStarted, Kind::QuickNoteMarkSaved}) {
			SessionMessage news{kind, {MarkerType::Mark, 2}, 61000, QStringLiteral("part2.mkv")};
			if (kind == Kind::HandEditKept)
				news.path = QStringLiteral("copy.txt");
			words.text(QStringLiteral("message %1").arg(int(kind)), sessionMessageText(news));
		}

		fill(f);
		f.dock->show();
		const QMenu *exports = f.find<QPushButton>("export")->menu();
		for (QAction *action : exports->actions()) {
			action->trigger();
			words.widget(f.dock.get());
		}
		QVERIFY2(words.problems.isEmpty(), qPrintable(words.problems.join('\n')));
		QVERIFY(words.checked > 20);
	}

	// Words in other languages are longer: in every language and every state
	// the panel is no wider at its narrowest than in English, and there no
	// text is cut.
	void everyLanguageFitsTheNarrowestPanel_data()
	{
		QTest::addColumn<QString>("language");
		QTest::addColumn<int>("state");
		const QStringList stateNames = {"idle",      "recording with a clip open", "paused", "ended",
						"streaming", "cutting clip files"};
		for (const QString &language : otherLanguages()) {
			for (int state = 0; state < stateNames.size(); ++state)
				QTest::addRow("%s, %s", qPrintable(language), qPrintable(stateNames.at(state)))
					<< language << state;
		}
	}

	void everyLanguageFitsTheNarrowestPanel()
	{
		QFETCH(QString, language);
		QFETCH(int, state);
		int englishWidth = 0;
		{
			obs_module_set_locale("en-US");
			DockFixture f;
			toState(f, state);
			englishWidth = f.dock->minimumSizeHint().width();
		}
		obs_module_set_locale(language.toUtf8().constData());
		DockFixture f;
		toState(f, state);
		QVERIFY2(f.dock->minimumSizeHint().width() <= englishWidth,
			 qPrintable(QStringLiteral("%1 > %2 (English)")
					    .arg(f.dock->minimumSizeHint().width())
					    .arg(englishWidth)));
		f.dock->resize(englishWidth, 640);
		f.dock->show();
		QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
		QApplication::processEvents();
		if (state == recordingWithClipOpen)
			QCOMPARE(f.find<QPushButton>("start")->text(),
				 fake::localeFile(language).value("Tallyhook.Panel.Started"));
		const QStringList cut = cutWords(f.dock.get(), Buttons::styleWidth);
		QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
	}

	// The pictures below the list and their check box make the panel no
	// wider at its narrowest, in any language.
	void picturesAskForNoWidth_data() { everyDialogFitsItsWords_data(); }
	void picturesAskForNoWidth()
	{
		QFETCH(QString, language);
		obs_module_set_locale(language.toUtf8().constData());
		DockFixture f;
		toState(f, ended);
		f.selectRow(1);
		f.dock->show();
		QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
		auto *preview = f.find<QWidget>("picturePreview");
		auto *check = f.find<QCheckBox>("showPictures");
		QVERIFY(preview->isVisible() && check->isVisible());
		const int withPictures = f.dock->minimumSizeHint().width();
		preview->hide();
		check->hide();
		// Their layouts hear of it.
		QApplication::processEvents();
		QApplication::processEvents();
		QCOMPARE(withPictures, f.dock->minimumSizeHint().width());
	}

	// Every language has the same keys and the same placeholders (%1, and the
	// progress bar's %p), and every key the code asks for is there.
	void localeFilesAgree()
	{
		const QMap<QString, QString> english = fake::localeFile("en-US");
		QVERIFY(english.size() > 100);
		const QStringList languages = otherLanguages();
		QVERIFY2(languages.size() >= 11, qPrintable(languages.join(' ')));
		const QRegularExpression placeholder(QStringLiteral("%\\d|%p"));
		const auto placeholders = [&placeholder](const QString &value) {
			QStringList found;
			QRegularExpressionMatchIterator matches = placeholder.globalMatch(value);
			while (matches.hasNext())
				found << matches.next().captured();
			found.sort();
			return found;
		};
		for (const QString &language : languages) {
			const QMap<QString, QString> translated = fake::localeFile(language);
			QVERIFY2(translated.keys() == english.keys(), qPrintable(language));
			for (auto it = english.begin(); it != english.end(); ++it)
				QVERIFY2(placeholders(it.value()) == placeholders(translated.value(it.key())),
					 qPrintable(language + ": " + it.key()));
		}

		const QRegularExpression key(QStringLiteral("\"(Tallyhook\\.[A-Za-z.]+)\""));
		QSet<QString> used;
		QDirIterator sources(QStringLiteral(TALLYHOOK_SOURCE_DIR "/src"), {"*.cpp", "*.hpp"}, QDir::Files,
				     QDirIterator::Subdirectories);
		while (sources.hasNext()) {
			QFile file(sources.next());
			QVERIFY(file.open(QIODevice::ReadOnly));
			QRegularExpressionMatchIterator matches = key.globalMatch(QString::fromUtf8(file.readAll()));
			while (matches.hasNext()) {
				const QString name = matches.next().captured(1);
				used.insert(name);
				QVERIFY2(english.contains(name), qPrintable(file.fileName() + ": " + name));
			}
		}
		for (const QString &name : english.keys())
			QVERIFY2(used.contains(name), qPrintable("not used: " + name));
	}
};

QTEST_MAIN(LocaleWordsTest)
#include "test-locale-words.moc"
