#include "dock/marker-dock.hpp"
#include "bench/sample-session.hpp"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tallyhook;

namespace {

std::unique_ptr<MarkerDock> sampleDock(int markerCount, const QTemporaryDir &dir)
{
	auto dock = std::make_unique<MarkerDock>();
	dock->controller().changeSession([&](Session &session) {
		session = sampleSession(markerCount);
		session.notesPath = dir.filePath(QStringLiteral("bench time notes.txt"));
	});
	dock->resize(420, 700);
	dock->show();
	return dock;
}

// The whole cost of one change: render, atomic write, list rebuild.
void commit(benchmark::State &state)
{
	QTemporaryDir dir;
	auto dock = sampleDock(int(state.range(0)), dir);
	for (auto _ : state)
		dock->controller().commit();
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
	auto dock = sampleDock(int(state.range(0)), dir);
	for (auto _ : state) {
		dock->rebuildList();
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
	auto dock = sampleDock(int(state.range(0)), dir);
	dock->controller().changeSession([](Session &session) { session.active = true; });
	if (state.range(1)) {
		auto *tree = dock->findChild<QTreeView *>(QStringLiteral("markers"));
		for (int column = 0; column < 3; ++column)
			tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
	}
	QCoreApplication::processEvents();
	qint64 ms = 400LL * 3600 * 1000;
	for (auto _ : state) {
		dock->controller().addMark(ms += 1000, QStringLiteral("late"));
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
// the list and everything Qt repaints and lays out for it.
void hotkeyInDockedPanel(benchmark::State &state)
{
	QTemporaryDir dir;
	QMainWindow window;
	auto *dock = new QDockWidget(QStringLiteral("Zara Dudor"), &window);
	auto panel = sampleDock(int(state.range(0)), dir);
	MarkerDock *marker = panel.release();
	dock->setWidget(marker);
	window.setCentralWidget(new QWidget(&window));
	window.addDockWidget(Qt::RightDockWidgetArea, dock);
	const QString themes = QStringLiteral("/usr/share/obs/obs-studio/themes/");
	QFile theme(themes + QStringLiteral("Yami.qss"));
	if (theme.open(QIODevice::ReadOnly))
		window.setStyleSheet(QString::fromUtf8(theme.readAll()).replace(QStringLiteral("./"), themes));
	window.resize(1000, 700);
	window.show();
	marker->controller().changeSession([](Session &session) { session.active = true; });
	QCoreApplication::processEvents();
	// Each press a second later, so that its message line is new text.
	MarkerSession::PressTime at = marker->controller().pressTime();
	for (auto _ : state) {
		at.ms += 1000;
		marker->controller().hotkeyMark(at);
		QCoreApplication::processEvents();
	}
}
BENCHMARK(hotkeyInDockedPanel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The 250 ms tick with an open clip at the end of a long session.
void refreshStatus(benchmark::State &state)
{
	QTemporaryDir dir;
	auto dock = sampleDock(int(state.range(0)), dir);
	dock->controller().changeSession([](Session &session) { session.active = true; });
	for (auto _ : state)
		dock->refreshStatus();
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
