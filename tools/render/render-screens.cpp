// Renders the panel and its dialogs to PNG files, so that a person can look at
// them: the real widgets, grabbed on Qt's offscreen platform, with the panel
// run against the fake host that the unit tests use. Not a test.
//
//	tallyhook-render OUT_DIR [--locale NAME]
//
// scripts/render-screens.sh builds this program and runs it.

#include "clips/clip-files-job.hpp"
#include "live-clips/live-clips.hpp"
#include "dialogs/edit-dialog.hpp"
#include "dialogs/note-dialog.hpp"
#include "dialogs/session-notes-dialog.hpp"
#include "dock/clip-files-row.hpp"
#include "dock/marker-dock.hpp"
#include "dock/quick-notes-dialog.hpp"
#include "dock/panel-words.hpp"
#include "host/module-text.hpp"
#include "model/time-text.hpp"
#include "pictures/picture-loader.hpp"
#include "tests/fake-host/fake-host.hpp"
#include "tests/support/session-builder.hpp"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QToolTip>
#include <QAbstractItemView>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include <obs-frontend-api.h>
#include <obs-module.h>

#include <cstdio>
#include <utility>

using namespace tallyhook;

namespace {

constexpr double framesPerSecond = 30.0;

// Serves the event loop for a while: layouts settle, timers and animations run.
void settle(int ms)
{
	QEventLoop loop;
	QTimer::singleShot(ms, &loop, &QEventLoop::quit);
	loop.exec();
}

qint64 clockMs(int hours, int minutes, int seconds)
{
	return (qint64(hours) * 3600 + minutes * 60 + seconds) * 1000;
}

// Moves the recording output to the given position.
void setClock(obs_output_t *output, qint64 ms)
{
	fake::setTotalFrames(output, int(double(ms) * framesPerSecond / 1000.0 + 0.5));
}

class Renderer {
public:
	explicit Renderer(const QString &folder) : outDir(folder) {}

	// Shows the widget, lets it settle and saves what it paints.
	void save(QWidget *widget, const QString &fileName, int settleMs = 300)
	{
		widget->show();
		widget->activateWindow();
		settle(settleMs);

		// Qt gives a new window at most two thirds of its screen's size, and
		// the offscreen screen is only 800x600: a dialog could come out
		// narrower than on a desktop, its rows squeezed, or shorter, wrapped
		// text in it cut off.
		if (qobject_cast<QDialog *>(widget) && widget->width() < widget->sizeHint().width()) {
			widget->resize(widget->sizeHint().width(), widget->height());
			settle(100);
		}
		const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width())
							       : widget->sizeHint().height();
		if (wanted > widget->height()) {
			widget->resize(widget->width(), wanted);
			settle(100);
		}

		saveAsShown(widget, fileName);
	}

	// Saves what the widget paints now, as it is (a tooltip, which goes
	// away when another window is activated).
	void saveAsShown(QWidget *widget, const QString &fileName)
	{
		const QString path = outDir.filePath(fileName);
		const QPixmap picture = widget->grab();
		if (picture.isNull() || !picture.save(path, "PNG")) {
			std::fprintf(stderr, "tallyhook-render: could not write %s\n", qPrintable(path));
			failed = true;
			return;
		}
		std::printf("%s  %dx%d  \"%s\"\n", qPrintable(path), picture.width(), picture.height(),
			    qPrintable(widget->windowTitle()));
	}

	// A picture that could not be set up.
	void missing(const QString &fileName, const char *why)
	{
		std::fprintf(stderr, "tallyhook-render: %s not written: %s\n", qPrintable(fileName), why);
		failed = true;
	}

	bool ok() const { return !failed; }

private:
	QDir outDir;
	bool failed = false;
};

// The first child of the given class that the test accepts.
template<typename T, typename Test> T *childWith(QWidget *parent, Test wanted)
{
	const QList<T *> children = parent->findChildren<T *>();
	for (T *child : children) {
		if (wanted(child))
			return child;
	}
	return nullptr;
}

// The list of a recording session as a user might have left it after an
// hour: every kind of row that asks for attention, and an open clip.
void fillSession(MarkerSession &session, obs_output_t *output)
{
	// A clip with both notes, from START and END.
	setClock(output, clockMs(0, 3, 10));
	startClip(session, session.clock().nowMs(), TimeQuality::Exact, QStringLiteral("free kick"), QString());
	setClock(output, clockMs(0, 3, 42));
	closeClip(session, session.session().openClip()->id, session.clock().nowMs(), TimeQuality::Exact,
		  QStringLiteral("great save"), QString());

	// A plain mark with a note.
	setClock(output, clockMs(0, 12, 40));
	addMark(session, session.clock().nowMs(), QStringLiteral("funny chat moment"));

	// END without START, answered "Don't know" in the popup: no start.
	setClock(output, clockMs(0, 24, 5));
	session.answerMissingStart(session.watch(), session.clock().nowMs(), QStringLiteral("referee stops the game"),
				   -1);

	// A mark whose time was corrected to an estimate in the edit dialog, no note.
	Marker estimated;
	estimated.type = MarkerType::Mark;
	estimated.start = {TimeQuality::Estimated, clockMs(0, 31, 40), QString(), QString()};
	addMarker(session, estimated);

	// A second START closes the first clip without an end: no end.
	setClock(output, clockMs(0, 45, 0));
	startClip(session, session.clock().nowMs(), TimeQuality::Exact, QStringLiteral("boss fight"), QString());
	setClock(output, clockMs(0, 58, 30));
	startClip(session, session.clock().nowMs(), TimeQuality::Exact, QStringLiteral("final round"), QString());

	// A mark from the hotkey, which leaves its message below the list.
	setClock(output, clockMs(1, 1, 48));
	pressMark(session);

	session.setSessionNotes(session.watch(),
				QStringLiteral("Cup final, evening stream. Cut the highlights for the weekly video."),
				QStringLiteral("Game audio drifts after 00:50:00: check the sync before cutting."));

	setClock(output, clockMs(1, 2, 3));
}

// The "Clip end" popup as END opens it for the open clip, with the custom
// answer chosen and a note typed.
// The "Clip end" popup as END opens it for the open clip, with the custom
// answer chosen and a note typed.
void renderNotePopup(Renderer &renderer, MarkerDock &dock, const MarkerSession &session)
{
	if (!session.session().openClip()) {
		renderer.missing(QStringLiteral("note-popup.png"), "no open clip");
		return;
	}
	// The panel's own END flow opens it; it is answered once it shows.
	QTimer::singleShot(100, &dock, [&renderer] {
		auto *dialog = qobject_cast<NoteDialog *>(QApplication::activeModalWidget());
		if (!dialog) {
			renderer.missing(QStringLiteral("note-popup.png"), "the popup did not open");
			return;
		}
		if (QLineEdit *note = dialog->findChild<QLineEdit *>())
			note->setText(QStringLiteral("won on the last hit"));
		const QList<QRadioButton *> answers = dialog->findChildren<QRadioButton *>();
		if (answers.size() == 2)
			answers.at(1)->click(); // "It ended earlier"
		const QList<QSpinBox *> spins = dialog->findChildren<QSpinBox *>();
		if (spins.size() == 2) {
			spins.at(0)->setValue(1);
			spins.at(1)->setValue(15);
		}
		renderer.save(dialog, QStringLiteral("note-popup.png"));
		dialog->reject();
	});
	dock.endPressed();
}

void renderEditDialog(Renderer &renderer, MarkerDock &dock, const Session &session, const Marker *marker,
		      const QString &fileName)
{
	if (!marker) {
		renderer.missing(fileName, "no such marker");
		return;
	}
	EditDialog dialog(&dock, *marker, markerName(marker->type, session.markerNumber(*marker)));
	renderer.save(&dialog, fileName);
	dialog.close();
}

const Marker *estimatedMark(const Session &session)
{
	for (const Marker &marker : session.markers) {
		if (marker.type == MarkerType::Mark && marker.start.quality == TimeQuality::Estimated)
			return &marker;
	}
	return nullptr;
}

// Waits until the loader has made what was asked of it and the panel has
// heard so.
void waitForPictures(PictureLoader &loader)
{
	for (int i = 0; i < 3; ++i) {
		loader.waitIdle(30000);
		settle(100);
	}
}

// The tooltip of a list row as the pointer resting on it shows it, once its
// pictures are made.
void renderToolTip(Renderer &renderer, MarkerDock &dock, PictureLoader &loader, int row, const QString &fileName)
{
	auto *list = dock.findChild<QAbstractItemView *>(QStringLiteral("markers"));
	const QModelIndex index = list->model()->index(row, 3);
	(void)index.data(Qt::ToolTipRole); // asks for the pictures
	waitForPictures(loader);
	const QRect place = list->visualRect(index);
	QToolTip::showText(list->viewport()->mapToGlobal(place.center()), index.data(Qt::ToolTipRole).toString(),
			   list->viewport(), place);
	settle(300);
	QWidget *tip = nullptr;
	for (QWidget *widget : QApplication::topLevelWidgets()) {
		if (widget->inherits("QTipLabel") && widget->isVisible())
			tip = widget;
	}
	if (!tip) {
		renderer.missing(fileName, "no tooltip showed");
		return;
	}
	renderer.saveAsShown(tip, fileName);
	QToolTip::hideText();
	settle(100);
}

// The pictures of the markers: a real recording (made with the ffmpeg
// program), the tooltips of a clip, a mark and a mark of unknown time, and
// the edit dialog with the pictures of the times being edited.
void renderPictures(Renderer &renderer, obs_output_t *output, const QString &videos)
{
	const QString recording = QDir(videos).filePath(QStringLiteral("2024-05-18 21-40-00.mkv"));
	QProcess ffmpeg;
	ffmpeg.setStandardInputFile(QProcess::nullDevice());
	ffmpeg.start(QStringLiteral("ffmpeg"),
		     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=40", "-c:v",
		      "libx264", "-preset", "veryfast", "-g", "60", recording});
	if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
		renderer.missing(QStringLiteral("tooltip-clip.png"), "ffmpeg made no recording");
		return;
	}
	PictureLoader loader(QDir(videos).filePath(QStringLiteral("../pictures")));
	MarkerSession session;
	ClipFilesJob clipFiles;
	LiveClips liveClips(session);
	MarkerDock dock(session, clipFiles, liveClips);
	dock.setPictures(&loader);
	dock.setWindowTitle(text("Tallyhook.Dock"));
	dock.resize(420, 520);
	fake::setRecordingActive(true);
	fake::setOutputPath(output, recording);
	setClock(output, 0);
	session.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
	setClock(output, clockMs(0, 0, 4));
	startClip(session, session.clock().nowMs(), TimeQuality::Exact, QStringLiteral("free kick"), QString());
	setClock(output, clockMs(0, 0, 12));
	closeClip(session, session.session().openClip()->id, session.clock().nowMs(), TimeQuality::Exact,
		  QStringLiteral("great save"), QString());
	setClock(output, clockMs(0, 0, 20));
	addMark(session, session.clock().nowMs(), QStringLiteral("funny chat moment"));
	Marker unknown;
	unknown.type = MarkerType::Mark;
	unknown.start = {TimeQuality::Unknown, 0, QStringLiteral("somewhere in the second half"), QString()};
	addMarker(session, unknown);
	setClock(output, clockMs(0, 0, 40));
	fake::setRecordingActive(false);
	session.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
	dock.show();
	settle(300);

	// Latest first: the unknown mark, the mark, the clip.
	renderToolTip(renderer, dock, loader, 2, QStringLiteral("tooltip-clip.png"));
	renderToolTip(renderer, dock, loader, 1, QStringLiteral("tooltip-mark.png"));
	renderToolTip(renderer, dock, loader, 0, QStringLiteral("tooltip-unknown.png"));

	// The selected row's pictures below the list, as the arrow keys select
	// it: the clip, the mark, the mark of unknown time, and the clip in the
	// panel at its narrowest.
	auto *list = dock.findChild<QAbstractItemView *>(QStringLiteral("markers"));
	dock.resize(420, 700);
	const std::pair<int, const char *> selected[] = {{2, "panel-preview-clip.png"},
							 {1, "panel-preview-mark.png"},
							 {0, "panel-preview-unknown.png"}};
	for (const auto &[row, fileName] : selected) {
		list->setCurrentIndex(list->model()->index(row, 0));
		waitForPictures(loader);
		renderer.save(&dock, QString::fromLatin1(fileName));
	}
	list->setCurrentIndex(list->model()->index(2, 0));
	waitForPictures(loader);
	dock.resize(dock.minimumSizeHint().width(), 700);
	renderer.save(&dock, QStringLiteral("panel-preview-narrowest.png"));
	dock.resize(420, 520);

	const Session &shown = session.session();
	for (const Marker &marker : shown.markers) {
		if (marker.type != MarkerType::Clip)
			continue;
		EditDialog dialog(&dock, marker, markerName(marker.type, shown.markerNumber(marker)));
		dialog.showPictures(loader, shown.recordingPath);
		waitForPictures(loader);
		renderer.save(&dialog, QStringLiteral("edit-clip-pictures.png"));
		// The user moves START on by 10 s: its picture follows.
		const QList<QPushButton *> steps = dialog.findChildren<QPushButton *>();
		for (QPushButton *step : steps) {
			if (step->text().contains(QLatin1String("+10"))) {
				step->click();
				break;
			}
		}
		waitForPictures(loader);
		renderer.save(&dialog, QStringLiteral("edit-clip-pictures-moved.png"));
		dialog.close();
	}
}

} // namespace

int main(int argc, char **argv)
{
	if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
		qputenv("QT_QPA_PLATFORM", "offscreen");
	QApplication app(argc, argv);

	const QStringList arguments = QApplication::arguments();
	if (arguments.size() != 2 && !(arguments.size() == 4 && arguments.at(2) == QLatin1String("--locale"))) {
		std::fprintf(stderr, "usage: tallyhook-render OUT_DIR [--locale NAME]\n");
		return 2;
	}
	// As OBS does before it loads the module: the user's language over en-US.
	const QByteArray locale = arguments.size() == 4 ? arguments.at(3).toUtf8() : QByteArray("en-US");
	obs_module_set_locale(locale.constData());
	const QString outFolder = QDir(arguments.at(1)).absolutePath();
	if (!QDir().mkpath(outFolder)) {
		std::fprintf(stderr, "tallyhook-render: cannot create %s\n", qPrintable(outFolder));
		return 1;
	}

	// The recording and its notes file go to a temporary folder.
	QTemporaryDir temp(QDir::temp().filePath(QStringLiteral("tallyhook-render-XXXXXX")));
	if (!temp.isValid()) {
		std::fprintf(stderr, "tallyhook-render: cannot create a temporary folder\n");
		return 1;
	}
	const QString videos = QDir(temp.path()).filePath(QStringLiteral("Videos"));
	QDir().mkpath(videos);

	fake::reset();
	fake::setProfileValue("Output", "Mode", QStringLiteral("Advanced"));
	fake::setProfileValue("AdvOut", "RecFilePath", videos);
	obs_output_t *output = fake::createOutput(QString());
	fake::setOutputFrameRate(output, framesPerSecond);

	std::printf("Qt %s, style %s, font %s %gpt\n", qVersion(), qPrintable(QApplication::style()->objectName()),
		    qPrintable(QApplication::font().family()), QApplication::font().pointSizeF());
	Renderer renderer(outFolder);
	{
		MarkerSession session;
		ClipFilesJob clipFiles;
		LiveClips liveClips(session);
		MarkerDock dock(session, clipFiles, liveClips);
		dock.setWindowTitle(text("Tallyhook.Dock"));

		dock.resize(420, 520);
		renderer.save(&dock, QStringLiteral("panel-empty.png"));

		fake::setRecordingOutput(output);
		fake::setRecordingActive(true);
		fake::setOutputPath(output, QDir(videos).filePath(QStringLiteral("2024-05-18 20-14-07.mkv")));
		setClock(output, 0);
		session.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
		fillSession(session, output);

		// Quick notes as a match's marker might keep them, one of them a START.
		for (const char *note : {"Goal", "Miss", "Turnover", "Funny", "Boss down"})
			session.addQuickNote({QString::fromUtf8(note), QuickNoteKind::Mark});
		session.addQuickNote({QStringLiteral("Penalty"), QuickNoteKind::Start});
		session.setMarkSceneChanges(true);
		// Two of them bound to keys, as the module tells them from OBS's hotkeys.
		session.setQuickNoteKeys([](const QString &note) {
			return note == QLatin1String("Goal")    ? QStringLiteral("F5")
			       : note == QLatin1String("Funny") ? QStringLiteral("Shift+F6")
								: QString();
		});

		// Half of the END pulse: the button at its brightest red.
		dock.resize(420, 640);
		renderer.save(&dock, QStringLiteral("panel-recording.png"), 900);
		// As narrow as the panel goes: every word must still fit.
		dock.resize(dock.minimumSizeHint().width(), 640);
		renderer.save(&dock, QStringLiteral("panel-narrowest.png"));
		dock.resize(420, 640);

		renderNotePopup(renderer, dock, session);
		renderEditDialog(renderer, dock, session.session(), session.session().openClip(),
				 QStringLiteral("edit-clip-open.png"));
		renderEditDialog(renderer, dock, session.session(), estimatedMark(session.session()),
				 QStringLiteral("edit-mark.png"));

		// At its narrowest, the quick notes' buttons wrapped.
		const QSize wide = dock.size();
		dock.resize(dock.minimumSizeHint().width(), 640);
		renderer.save(&dock, QStringLiteral("panel-narrow.png"), 900);
		dock.resize(wide);

		{
			QuickNotesDialog quickNotes(
				session, [] {}, &dock);
			quickNotes.resize(quickNotes.minimumSizeHint().width(), quickNotes.sizeHint().height());
			renderer.save(&quickNotes, QStringLiteral("quick-notes.png"));
			// A blank text refused, with the reason.
			quickNotes.findChild<QLineEdit *>(QStringLiteral("quickNoteText"))
				->setText(QStringLiteral("   "));
			quickNotes.addNote();
			renderer.save(&quickNotes, QStringLiteral("quick-notes-refused.png"));
			quickNotes.close();
		}

		SessionNotesDialog notes(&dock, SessionKind::Recording, session.session().sessionNote,
					 session.session().closingNote);
		renderer.save(&notes, QStringLiteral("session-notes.png"));
		notes.close();

		setClock(output, clockMs(1, 5, 30));
		fake::setRecordingActive(false);
		session.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		// As after the message's eight seconds.
		dock.findChild<QTimer *>(QStringLiteral("messageTimer"))->stop();
		dock.findChild<QLabel *>(QStringLiteral("message"))->clear();
		renderer.save(&dock, QStringLiteral("panel-ended.png"));

		// While clip files are cut: the progress row, part of the way.
		auto *row = dock.findChild<ClipFilesRow *>(QStringLiteral("clipFilesRow"));
		row->setVisible(true);
		dock.findChild<QProgressBar *>(QStringLiteral("clipFilesProgress"))->setValue(420);
		renderer.save(&dock, QStringLiteral("panel-clip-files.png"));
		row->setVisible(false);
	}
	renderPictures(renderer, output, videos);

	fake::destroyOutput(output);
	return renderer.ok() ? 0 : 1;
}
