#include "bench/sample-session.hpp"
#include "bench/session-replay.hpp"
#include "clips/clip-files-job.hpp"
#include "live-clips/live-clips.hpp"
#include "dock/marker-dock.hpp"
#include "dock/marker-list-view.hpp"
#include "tests/fake-host/fake-host.hpp"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tallyhook;

namespace {

// A recording in the fake host, its session filled with the sample's markers
// the way the panel's popups and edits make them, and the panel showing it.
struct SampleDock {
	SampleDock(int markerCount, const QTemporaryDir &dir)
	{
		fake::reset();
		fake::setProfileValue("Output", "Mode", QStringLiteral("Advanced"));
		fake::setProfileValue("AdvOut", "RecFilePath", dir.path());
		output = fake::createOutput(dir.filePath(QStringLiteral("marathon stream.mkv")));
		fake::setRecordingOutput(output);
		fake::setRecordingActive(true);
		session.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
		replaySession(session, sampleSession(markerCount));
		session.flushNotes(60000);
		panel = std::make_unique<MarkerDock>(session, clipFiles, liveClips);
		panel->resize(420, 700);
		panel->show();
	}
	~SampleDock()
	{
		panel.reset();
		session.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		session.flushNotes(60000);
		fake::destroyOutput(output);
	}

	obs_output_t *output = nullptr;
	MarkerSession session;
	ClipFilesJob clipFiles;
	LiveClips liveClips{session};
	std::unique_ptr<MarkerDock> panel;
};

// The cost of one change on the UI thread: an edit of a marker in place,
// its list row and the notes file handed to the writer.
void commit(benchmark::State &state)
{
	QTemporaryDir dir;
	SampleDock sample(int(state.range(0)), dir);
	MarkerSession &session = sample.session;
	Marker edited = session.session().markers.first();
	int round = 0;
	for (auto _ : state) {
		edited.start.note = QStringLiteral("edit %1").arg(++round);
		session.replaceMarker(session.watch(), edited.id, edited.open, edited);
	}
}
BENCHMARK(commit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The write alone, for comparison: the same bytes through a bare QSaveFile.
void bareSaveFile(benchmark::State &state)
{
	QTemporaryDir dir;
	const QByteArray bytes = sampleSession(int(state.range(0))).documentText().toUtf8();
	const QString path = dir.filePath(QStringLiteral("bare.txt"));
	for (auto _ : state) {
		QSaveFile file(path);
		file.open(QIODevice::WriteOnly);
		file.write(bytes);
		benchmark::DoNotOptimize(file.commit());
	}
	state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(bareSaveFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void rebuildList(benchmark::State &state)
{
	QTemporaryDir dir;
	SampleDock sample(int(state.range(0)), dir);
	for (auto _ : state) {
		sample.panel->rebuildList();
		QCoreApplication::processEvents(); // lets the view lay out the new rows
	}
}
BENCHMARK(rebuildList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A new marker at the top of the list, then the layout pass that follows it
// in the event loop. The first three columns have widths worked out from the
// widest label and time; arg 1 switches them to resize-to-contents, which
// measures rows (up to the header's precision, 1000 by default), to show what
// that measuring would cost.
void commitAndLayout(benchmark::State &state)
{
	QTemporaryDir dir;
	SampleDock sample(int(state.range(0)), dir);
	if (state.range(1)) {
		auto *tree = sample.panel->findChild<MarkerListView *>(QStringLiteral("markers"));
		for (int column = 0; column < 3; ++column)
			tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
	}
	QCoreApplication::processEvents();
	qint64 ms = 400LL * 3600 * 1000;
	for (auto _ : state) {
		sample.session.answerMark(sample.session.watch(), ms += 1000, QStringLiteral("late"));
		QCoreApplication::processEvents();
	}
}
BENCHMARK(commitAndLayout)
	->Args({1000, 0})
	->Args({1000, 1})
	->Args({10000, 0})
	->Args({10000, 1})
	->Unit(benchmark::kMillisecond);

// A MARK hotkey as OBS delivers it, with the panel docked in a main window
// under OBS's Yami theme (when OBS is installed): the press, its message line,
// the list and everything Qt repaints and lays out for it. Arg 1 presses a
// quick note's hotkey instead (a MARK with its note), with twenty quick notes
// in the panel's row; arg 2 the plain MARK with the same row: side by side
// (the row leaves the list fewer rows to paint).
void hotkeyInDockedPanel(benchmark::State &state)
{
	QTemporaryDir dir;
	QMainWindow window;
	auto *dock = new QDockWidget(QStringLiteral("Zara Dudor"), &window);
	SampleDock sample(int(state.range(0)), dir);
	dock->setWidget(sample.panel.get());
	window.setCentralWidget(new QWidget(&window));
	window.addDockWidget(Qt::RightDockWidgetArea, dock);
	const QString themes = QStringLiteral("/usr/share/obs/obs-studio/themes/");
	QFile theme(themes + QStringLiteral("Yami.qss"));
	if (theme.open(QIODevice::ReadOnly))
		window.setStyleSheet(QString::fromUtf8(theme.readAll()).replace(QStringLiteral("./"), themes));
	const bool quickNote = state.range(1) == 1;
	if (state.range(1) != 0) {
		for (int i = 0; i < QuickNotes::maxCount; ++i)
			sample.session.addQuickNote({QStringLiteral("Quick note %1").arg(i + 1), QuickNoteKind::Mark});
	}
	const QuickNote pressed = quickNote ? sample.session.quickNotes().at(QuickNotes::maxCount / 2) : QuickNote();
	window.resize(1000, 700);
	window.show();
	QCoreApplication::processEvents();
	// Each press a second later, so that its message line is new text.
	SessionClock::PressTime at = sample.session.clock().pressTime();
	for (auto _ : state) {
		at.ms += 1000;
		if (quickNote)
			sample.session.pressQuickNote(at, pressed);
		else
			sample.session.hotkeyMark(at);
		QCoreApplication::processEvents();
	}
}
BENCHMARK(hotkeyInDockedPanel)
	->Args({1000, 0})
	->Args({1000, 1})
	->Args({1000, 2})
	->Args({10000, 0})
	->Args({10000, 1})
	->Args({10000, 2})
	->Unit(benchmark::kMillisecond);

// "Cut clip file" on the UI thread: the clip's plan, its place in the queue
// and its row's state in the list; the cut itself runs on the queue's thread
// (here it fails at once: the sample has no recording on disk) and its
// outcome is handled outside the timing.
void queueClipCut(benchmark::State &state)
{
	QTemporaryDir dir;
	SampleDock sample(int(state.range(0)), dir);
	std::vector<int> clips;
	for (const Marker &marker : sample.session.session().markers) {
		if (marker.type == MarkerType::Clip && !marker.open && marker.start.quality != TimeQuality::Unknown &&
		    marker.end.quality != TimeQuality::Unknown)
			clips.push_back(marker.id);
	}
	size_t next = 0;
	for (auto _ : state) {
		const int id = clips[next++ % clips.size()];
		benchmark::DoNotOptimize(sample.liveClips.cut(id));
		state.PauseTiming();
		while (sample.liveClips.status(id) && sample.liveClips.status(id)->state == ClipFileState::Cutting)
			QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
		state.ResumeTiming();
	}
}
BENCHMARK(queueClipCut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The 250 ms tick with an open clip at the end of a long session.
void refreshStatus(benchmark::State &state)
{
	QTemporaryDir dir;
	SampleDock sample(int(state.range(0)), dir);
	for (auto _ : state)
		sample.panel->refreshStatus();
}
BENCHMARK(refreshStatus)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
	if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
		qputenv("QT_QPA_PLATFORM", "offscreen");
	QApplication app(argc, argv);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
