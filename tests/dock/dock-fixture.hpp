#pragma once

// Shared set-up for the panel tests: a fake host with a recording output at a
// known frame rate, and real files in a temporary folder.

#include "fake-host.hpp"
#include "marker-dock.hpp"
#include "notes-writer.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class DockFixture {
public:
	DockFixture()
	{
		fake::reset();
		fake::setProfileValue("Output", "Mode", QStringLiteral("Advanced"));
		fake::setProfileValue("AdvOut", "RecFilePath", folder());
		output = fake::createOutput(QString());
		fake::setOutputFrameRate(output, 30.0);
		dock = std::make_unique<MarkerDock>();
		// The panel tests look at the file right after each change; the
		// writer's own tests cover its thread.
		dock->notesWriter->setBackground(false);
	}

	~DockFixture()
	{
		dock.reset();
		fake::destroyOutput(output);
	}

	QString folder() const { return temp.path(); }
	QString path(const QString &name) const { return QDir(temp.path()).filePath(name); }

	// Starts a recording of the given file through the frontend event.
	void startRecording(const QString &fileName = QStringLiteral("rec.mkv"))
	{
		fake::setRecordingOutput(output);
		fake::setRecordingActive(true);
		setOutputPath(path(fileName));
		setSeconds(0);
		dock->handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
	}

	void setOutputPath(const QString &fullPath) { fake::setOutputPath(output, fullPath); }

	// Moves the recording output to the given position (at 30 fps).
	void setSeconds(double seconds) { fake::setTotalFrames(output, int(seconds * 30.0 + 0.5)); }

	static QByteArray read(const QString &file)
	{
		QFile f(file);
		return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
	}

	QTemporaryDir temp;
	obs_output_t *output = nullptr;
	std::unique_ptr<MarkerDock> dock;
};
