// The pictures of the markers in the panel: the list's tooltip shows the
// frames at a marker's times beside its texts once they are made (nothing
// while they are being made), and why there is none; the edit dialog shows
// the picture of the time being edited and follows it; the preview below the
// list shows the selected marker's pictures, however the row was selected,
// without laying out the panel; Export > Review page writes the page beside
// the notes file off the UI thread; a page cancelled while it is made leaves
// no file, and one that cannot be written (a read-only bind mount in a
// private mount namespace; skipped without root) says so and leaves the
// earlier page as it was. The recordings are small real ones whose frames
// carry their number.

#include "dialogs/edit-dialog.hpp"
#include "dialogs/picture-view.hpp"
#include "dock/picture-preview.hpp"
#include "pictures/picture-loader.hpp"
#include "review/review-page-job.hpp"
#include "tests/clips/recording-maker.hpp"
#include "tests/dock/dock-fixture.hpp"
#include "tests/pictures/frame-number.hpp"
#include "tests/support/mount-namespace.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace tallyhook;

namespace {

// The frame numbers the tooltip's pictures show, in order.
QList<int> tooltipFrames(const QString &toolTip)
{
	QList<int> frames;
	const QRegularExpression image("<img src=\"data:image/jpeg;base64,([A-Za-z0-9+/=]+)\"");
	for (auto it = image.globalMatch(toolTip); it.hasNext();)
		frames << shownFrameNumber(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
	return frames;
}

// Asks for the row's tooltip until the loader has nothing left to make.
QString settledToolTip(DockFixture &f, PictureLoader &loader, int row)
{
	(void)f.cell(row, 3).data(Qt::ToolTipRole);
	loader.waitIdle(30000);
	f.settle();
	return f.cell(row, 3).data(Qt::ToolTipRole).toString();
}

// A recording of rec.mkv (6 s) with a clip from 1 to 3 s, a mark at 4.5 s
// and a mark of unknown time; stopped.
void recordedSession(DockFixture &f, bool makeFile = true, const QString &name = QStringLiteral("rec.mkv"))
{
	MarkerSession &s = f.session();
	f.startRecording(name);
	f.setSeconds(1);
	const int clip = startClip(s, 1000, TimeQuality::Exact, "jump");
	f.setSeconds(3);
	closeClip(s, clip, 3000);
	f.setSeconds(4.517);
	addMark(s, 4517, "crowd");
	Marker unknown;
	unknown.type = MarkerType::Mark;
	unknown.start = {TimeQuality::Unknown, 0, QStringLiteral("somewhere"), QString()};
	addMarker(s, unknown);
	if (makeFile)
		QVERIFY(makeRecording(f.path(name), 6).isEmpty());
	f.setSeconds(6);
	fake::setRecordingActive(false);
	s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
	f.settle();
}

// The frame numbers the preview's pictures show, in order.
QList<int> previewFrames(const PicturePreview *preview)
{
	QList<int> frames;
	for (const QString &picture : preview->pictures())
		frames << shownFrameNumber(QByteArray::fromBase64(picture.toLatin1()));
	return frames;
}

// Lets the loader make what was asked and the panel hear of it.
void deliver(PictureLoader &loader)
{
	QVERIFY(loader.waitIdle(30000));
	QApplication::processEvents();
	QApplication::processEvents();
}

// Counts the layouts the panel asks for.
struct LayoutRequests : QObject {
	int count = 0;
	bool eventFilter(QObject *, QEvent *event) override
	{
		count += event->type() == QEvent::LayoutRequest;
		return false;
	}
};

} // namespace

class PanelPicturesTest : public QObject {
	Q_OBJECT

	QTemporaryDir cache;

private slots:
	// Rows latest first: the unknown mark, the mark, the clip.
	void tooltipShowsThePictures()
	{
		DockFixture f;
		PictureLoader loader(cache.filePath("a"));
		f.dock->setPictures(&loader);
		recordedSession(f);
		// Not made yet: the tooltip is there, its pictures are not.
		const QString first = f.cell(2, 3).data(Qt::ToolTipRole).toString();
		QVERIFY(first.contains("jump"));
		QVERIFY(!first.contains("<img"));
		const QString clip = settledToolTip(f, loader, 2);
		QCOMPARE(tooltipFrames(clip), (QList<int>{30, 90}));
		QVERIFY(clip.contains("Start 00:00:01") && clip.contains("End 00:00:03"));
		QVERIFY(clip.contains("jump"));
		QCOMPARE(tooltipFrames(settledToolTip(f, loader, 1)), QList<int>{135});
		const QString unknown = settledToolTip(f, loader, 0);
		QVERIFY(!unknown.contains("<img"));
		QVERIFY(unknown.contains("No picture: the time is unknown."));
		// The pictures were kept beside the module's settings, not beside the recording.
		QCOMPARE(filesIn(f.path(QString())).filter(".jpg"), QStringList());
		QVERIFY(QFileInfo::exists(loader.cache().filePath(f.session().session().recordingPath, 4517)));
	}

	void tooltipSaysWhyThereIsNone()
	{
		DockFixture f;
		PictureLoader loader(cache.filePath("b"));
		f.dock->setPictures(&loader);
		recordedSession(f, false);
		const QString path = QDir::toNativeSeparators(f.session().session().recordingPath);
		const QString clip = settledToolTip(f, loader, 2);
		QVERIFY(!clip.contains("<img"));
		// Once for both times.
		QCOMPARE(clip.count(("No picture: the recording is not at " + path + ".").toHtmlEscaped()), 1);
	}

	// The edit dialog shows the frame at each time and follows the time.
	void editDialogFollowsTheTime()
	{
		DockFixture f;
		PictureLoader loader(cache.filePath("c"));
		recordedSession(f);
		const Session &session = f.session().session();
		const Marker *clip = nullptr;
		for (const Marker &marker : session.markers)
			if (marker.type == MarkerType::Clip)
				clip = &marker;
		QVERIFY(clip);
		EditDialog dialog(f.dock.get(), *clip, "Clip 1");
		dialog.showPictures(loader, session.recordingPath);
		const QList<PictureView *> views = dialog.findChildren<PictureView *>();
		QCOMPARE(views.size(), 2);
		QCOMPARE(views.at(0)->shownMs(), 1000);
		QCOMPARE(views.at(1)->shownMs(), 3000);
		const auto pictureAt = [&loader, &session](qint64 ms) {
			Picture picture;
			loader.cache().find(session.recordingPath, ms, &picture);
			return QImage::fromData(picture.jpeg, "JPEG");
		};
		QVERIFY(QTest::qWaitFor([&] { return !views.at(0)->pixmap(Qt::ReturnByValue).isNull(); }, 30000));
		QCOMPARE(views.at(0)->pixmap(Qt::ReturnByValue).toImage(),
			 pictureAt(1000).convertToFormat(QImage::Format_RGB32));
		for (QPushButton *step : views.at(0)->parentWidget()->findChildren<QPushButton *>())
			if (step->text().contains("+1s"))
				step->click();
		QCOMPARE(views.at(0)->shownMs(), 2000);
		QVERIFY(QTest::qWaitFor([&] { return !pictureAt(2000).isNull(); }, 30000));
		QVERIFY(QTest::qWaitFor(
			[&] {
				return views.at(0)->pixmap(Qt::ReturnByValue).toImage() ==
				       pictureAt(2000).convertToFormat(QImage::Format_RGB32);
			},
			30000));
		Picture two;
		QVERIFY(loader.cache().find(session.recordingPath, 2000, &two));
		QCOMPARE(shownFrameNumber(two.jpeg), 60);
	}

	// Rows latest first: the unknown mark, the mark, the clip; each reached
	// with the Down key from the top, as a user does with the keyboard.
	void previewFollowsTheKeyboard_data()
	{
		QTest::addColumn<int>("row");
		QTest::addColumn<QStringList>("captions");
		QTest::addColumn<QList<int>>("frames");
		QTest::addColumn<QStringList>("reasons");
		QTest::newRow("time unknown") << 0 << QStringList{"Start ??:??:??"} << QList<int>()
					      << QStringList{"No picture: the time is unknown."};
		QTest::newRow("mark") << 1 << QStringList{"Start 00:00:04"} << QList<int>{135} << QStringList();
		QTest::newRow("clip") << 2 << QStringList{"Start 00:00:01", "End 00:00:03"} << QList<int>{30, 90}
				      << QStringList();
	}
	void previewFollowsTheKeyboard()
	{
		QFETCH(int, row);
		QFETCH(QStringList, captions);
		QFETCH(QList<int>, frames);
		QFETCH(QStringList, reasons);
		DockFixture f;
		PictureLoader loader(cache.filePath(QStringLiteral("keys-%1").arg(row)));
		f.dock->setPictures(&loader);
		recordedSession(f);
		f.dock->resize(420, 760);
		f.dock->show();
		QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
		QApplication::processEvents();
		auto *preview = f.find<PicturePreview>("picturePreview");
		// Nothing selected: the list has all the room.
		QVERIFY(!preview->isVisible());
		QCOMPARE(preview->captions(), QStringList());

		for (int i = 0; i <= row; ++i)
			QTest::keyClick(f.list(), Qt::Key_Down);
		QCOMPARE(f.list()->currentIndex().row(), row);
		QVERIFY(preview->isVisible());
		QApplication::processEvents();
		LayoutRequests layouts;
		f.dock->installEventFilter(&layouts);
		QCOMPARE(preview->captions(), captions);
		QCOMPARE(preview->reasons(), reasons);
		// Asked for just now: not there yet, and the loader's answer fills it.
		QCOMPARE(preview->pictures(), QStringList());
		deliver(loader);
		QCOMPARE(previewFrames(preview), frames);
		QCOMPARE(preview->captions(), captions);
		QCOMPARE(preview->reasons(), reasons);
		if (!frames.isEmpty()) {
			// Painted at its own size where the first place begins, above
			// the band of its caption.
			Picture first;
			QVERIFY(loader.cache().find(f.session().session().recordingPath,
						    frames.first() == 135 ? 4517 : 1000, &first));
			const QImage expected =
				QImage::fromData(first.jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
			const QImage painted = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
			const QRect above(0, 0, expected.width(),
					  expected.height() - preview->fontMetrics().height() - 2);
			const QPoint place = preview->contentsRect().topLeft();
			QCOMPARE(painted.copy(above.translated(place)), expected.copy(above));
			QVERIFY(painted.copy(QRect(place, expected.size())) != expected);
		}
		// A picture coming, or another marker selected, lays nothing out.
		if (row > 0) {
			QTest::keyClick(f.list(), Qt::Key_Up);
			QVERIFY(preview->isVisible());
			QVERIFY(preview->captions() != captions);
			QTest::keyClick(f.list(), Qt::Key_Down);
			QCOMPARE(preview->captions(), captions);
		}
		QApplication::processEvents();
		QCOMPARE(layouts.count, 0);

		// The selection goes: so do the pictures, and their place.
		f.list()->selectionModel()->clear();
		QCOMPARE(preview->captions(), QStringList());
		QCOMPARE(preview->pictures(), QStringList());
		QVERIFY(!preview->isVisible());
	}

	// A missing recording: both times say why, once.
	void previewSaysWhyThereIsNone()
	{
		DockFixture f;
		PictureLoader loader(cache.filePath("missing"));
		f.dock->setPictures(&loader);
		recordedSession(f, false);
		auto *preview = f.find<PicturePreview>("picturePreview");
		f.selectRow(2);
		deliver(loader);
		const QString path = QDir::toNativeSeparators(f.session().session().recordingPath);
		QCOMPARE(preview->captions(), (QStringList{"Start 00:00:01", "End 00:00:03"}));
		QCOMPARE(preview->pictures(), QStringList());
		QCOMPARE(preview->reasons(), QStringList{"No picture: the recording is not at " + path + "."});
		QCOMPARE(preview->toolTip(), preview->reasons().first());
	}

	// An edit of the shown marker's time shows the picture of the new time;
	// a new marker elsewhere leaves the preview as it is.
	void previewFollowsAnEdit()
	{
		DockFixture f;
		PictureLoader loader(cache.filePath("edit"));
		f.dock->setPictures(&loader);
		recordedSession(f);
		auto *preview = f.find<PicturePreview>("picturePreview");
		f.selectRow(2);
		const int clipId = f.currentId();
		deliver(loader);
		QCOMPARE(previewFrames(preview), (QList<int>{30, 90}));

		MarkerSession &s = f.session();
		Marker edited = *s.session().findMarker(clipId);
		edited.start.ms = 2000;
		s.replaceMarker(s.watch(), clipId, false, edited);
		QCOMPARE(f.currentId(), clipId);
		QCOMPARE(preview->captions(), (QStringList{"Start 00:00:02", "End 00:00:03"}));
		deliver(loader);
		QCOMPARE(previewFrames(preview), (QList<int>{60, 90}));

		addMark(s, 5000, "later");
		QCOMPARE(f.currentId(), clipId);
		QCOMPARE(previewFrames(preview), (QList<int>{60, 90}));
		// The shown marker deleted: the selection goes, and the pictures.
		s.removeMarker(s.watch(), clipId);
		QCOMPARE(preview->captions(), QStringList());
	}

	// While OBS writes the recording, a time that it does not hold yet says
	// so, and its picture comes once the file has grown, with no new
	// selection.
	void previewWaitsForAGrowingRecording()
	{
		DockFixture f;
		PictureLoader loader(cache.filePath("growing"));
		f.dock->setPictures(&loader);
		f.startRecording("rec.mkv");
		QVERIFY(makeRecording(f.path("rec.mkv"), 2).isEmpty());
		QVERIFY(makeRecording(f.path("longer.mkv"), 6).isEmpty());
		f.setSeconds(4.517);
		addMark(f.session(), 4517, "late");
		auto *preview = f.find<PicturePreview>("picturePreview");
		f.selectRow(0);
		deliver(loader);
		QCOMPARE(preview->pictures(), QStringList());
		QCOMPARE(preview->reasons().size(), 1);
		QVERIFY2(preview->reasons().first().startsWith("No picture: the time is after the recording's end"),
			 qPrintable(preview->reasons().first()));
		QVERIFY(f.find<QTimer>("previewRetry")->isActive());

		QVERIFY(QFile::remove(f.path("rec.mkv")));
		QVERIFY(QFile::rename(f.path("longer.mkv"), f.path("rec.mkv")));
		QTRY_COMPARE_WITH_TIMEOUT(previewFrames(preview), QList<int>{135}, 30000);
		QCOMPARE(preview->reasons(), QStringList());
		QVERIFY(!f.find<QTimer>("previewRetry")->isActive());
	}

	// "Show pictures" off hides the place and asks for no picture; on again,
	// it shows the selected marker's.
	void previewCanBeHidden()
	{
		DockFixture f;
		PictureLoader loader(cache.filePath("hidden"));
		f.dock->setPictures(&loader);
		recordedSession(f);
		f.dock->show();
		auto *preview = f.find<PicturePreview>("picturePreview");
		auto *check = f.find<QCheckBox>("showPictures");
		QVERIFY(check->isChecked());
		QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
		QApplication::processEvents();
		const QSize lowest = f.dock->minimumSizeHint();
		check->setChecked(false);
		QApplication::processEvents();
		// It gives way to the list where the panel is low: the panel is no
		// lower at its lowest without it.
		QCOMPARE(f.dock->minimumSizeHint(), lowest);
		QVERIFY(!f.session().settings().showPictures());
		QVERIFY(!preview->isVisible());
		f.selectRow(1);
		QVERIFY(loader.waitIdle(30000));
		QVERIFY(!QFileInfo::exists(loader.cache().filePath(f.session().session().recordingPath, 4517)));
		check->setChecked(true);
		QVERIFY(preview->isVisible());
		QCOMPARE(preview->captions(), QStringList{"Start 00:00:04"});
		deliver(loader);
		QCOMPARE(previewFrames(preview), QList<int>{135});
	}

	void reviewPageFromTheMenu()
	{
		DockFixture f;
		PictureLoader loader(cache.filePath("d"));
		f.dock->setPictures(&loader);
		recordedSession(f);
		auto *action = f.dock->findChild<QAction *>("reviewPage");
		QVERIFY(action && action->isEnabled());
		action->trigger();
		QCOMPARE(f.message(), QStringLiteral("Writing the review page…"));
		const QString page = f.path("rec time notes review.html");
		QVERIFY(QTest::qWaitFor([&] { return f.message().startsWith("Exported to"); }, 60000));
		QCOMPARE(f.message(), "Exported to " + QDir::toNativeSeparators(page));
		QFile file(page);
		QVERIFY(file.open(QIODevice::ReadOnly));
		const QString html = QString::fromUtf8(file.readAll());
		QCOMPARE(html.count("<article"), 3);
		QCOMPARE(html.count("data:image/jpeg;base64,"), 3);
		QVERIFY(action->isEnabled());
	}

	// Cancelled (as when the panel goes away) while its first picture is
	// read: held there by a pipe in the cache where that picture would be.
	void cancelledReviewPageLeavesNothing()
	{
		DockFixture f;
		PictureLoader loader(cache.filePath("e"));
		f.dock->setPictures(&loader);
		recordedSession(f);
		const QString gate = loader.cache().filePath(f.session().session().recordingPath, 1000);
		QVERIFY(QDir().mkpath(QFileInfo(gate).absolutePath()));
		QVERIFY2(mkfifo(QFile::encodeName(gate).constData(), 0600) == 0, strerror(errno));
		auto *job = f.dock->findChild<ReviewPageJob *>();
		auto *action = f.dock->findChild<QAction *>("reviewPage");
		QVERIFY(job && action);
		action->trigger();
		QVERIFY(job->running());
		// The page's reader has the pipe open once a writer can open it.
		int writer = -1;
		QVERIFY(QTest::qWaitFor(
			[&] {
				return (writer = ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_NONBLOCK)) >=
				       0;
			},
			30000));
		job->cancel();
		::close(writer);
		QVERIFY(QTest::qWaitFor([&] { return !job->running(); }, 60000));
		QVERIFY(action->isEnabled());
		QCOMPARE(f.message(), QStringLiteral("Writing the review page…"));
		QCOMPARE(QDir(f.path(QString())).entryList(QDir::Files | QDir::Hidden),
			 (QStringList{"rec time notes.txt", "rec.mkv"}));
		// The next one is written.
		action->trigger();
		QVERIFY(QTest::qWaitFor([&] { return f.message().startsWith("Exported to"); }, 60000));
		QVERIFY(QFileInfo::exists(f.path("rec time notes review.html")));
	}

	void unwritableReviewPageChangesNothing()
	{
		if (!inPrivateMountNamespace())
			QSKIP("needs root to bind-mount a read-only folder in a private mount namespace");
		DockFixture f;
		PictureLoader loader(cache.filePath("f"));
		f.dock->setPictures(&loader);
		const QString folder = f.path("locked");
		QVERIFY(QDir().mkpath(folder));
		recordedSession(f, true, "locked/rec.mkv");
		auto *action = f.dock->findChild<QAction *>("reviewPage");
		action->trigger();
		const QString page = QDir(folder).filePath("rec time notes review.html");
		QVERIFY(QTest::qWaitFor([&] { return f.message().startsWith("Exported to"); }, 60000));
		const QByteArray before = f.read(page);
		QVERIFY(before.contains("crowd"));

		const QByteArray path = folder.toUtf8();
		QVERIFY2(bindReadOnly(path.constData()), strerror(errno));
		MarkerSession &s = f.session();
		Marker changed = *s.session().findMarker(s.session().markers.at(1).id);
		changed.start.note = "changed";
		reshape(s, changed.id, changed);
		action->trigger();
		const QString said =
			"Could not write the export " + QDir::toNativeSeparators(page) + ". Check the save location.";
		QVERIFY2(QTest::qWaitFor([&] { return f.message() == said; }, 60000), qPrintable(f.message()));
		QVERIFY(action->isEnabled());
		QCOMPARE(f.read(page), before);
		QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
			 (QStringList{"rec time notes review.html", "rec time notes.txt", "rec.mkv"}));
		QVERIFY(umount2(path.constData(), MNT_DETACH) == 0);
	}
};

int main(int argc, char **argv)
{
	reexecInPrivateMountNamespace(argc, argv);
	QApplication app(argc, argv);
	PanelPicturesTest test;
	return QTest::qExec(&test, argc, argv);
}

#include "test-panel-pictures.moc"
