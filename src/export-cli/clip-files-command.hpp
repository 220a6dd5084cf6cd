#pragma once

#include "model/session.hpp"

#include <QString>

namespace tallyhook {

// `tallyhook-export NOTES --format clips [--out FOLDER]`: cuts the session's
// clips into files. Gives the exit status.
int cutClipsCommand(const Session &session, const QString &folder);

// The exit statuses of the command, one scheme for every format.
enum class ExitCode : int {
	Done = 0,
	Unreadable = 1,
	Usage = 2,
	NotExportable = 3,
	NotWritten = 4,
	CutFailed = 5,
	Interrupted = 130,
};

} // namespace tallyhook
