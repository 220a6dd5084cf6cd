#pragma once

// The review page: one HTML file beside the notes file with the session's
// notes and a card (an <article>) per marker in the panel's order (latest
// first), each with the picture of its time (of START and END for a clip)
// inside the file as data: JPEG, its label, times and notes as the notes file
// shows them, its reasons, what needs attention and a link to its clip file
// when that exists. No script, no server: it opens anywhere, offline, on a
// phone, and prints.

#include "pictures/picture-cache.hpp"
#include "pictures/picture-words.hpp"
#include "pictures/picture.hpp"
#include "review/locale-words.hpp"
#include "export/export-result.hpp"
#include "model/session.hpp"

#include <QString>

#include <atomic>

namespace tallyhook {

struct ReviewPage {
	QString html;
	// The recording the pictures come from (where the notes file says, or
	// beside it), and why it gave none: every card is there without.
	QString recordingPath;
	PictureFailure recordingFailure;
	int pictures = 0;       // pictures on the page
	int withoutPicture = 0; // times that have none (unknown, past the end, undecodable)
	// NoMarkers: nothing is to be written.
	ExportFailure failure;
	bool cancelled = false;
	bool ok() const { return failure.kind == ExportFailureKind::None && !cancelled; }
};

struct ReviewOptions {
	// Pictures are looked for here first and kept here (the panel's cache).
	PictureCache *cache = nullptr;
	// Threads reading pictures, each with its own reader; 0: one per core, at most 4.
	int threads = 0;
	const std::atomic<bool> *cancel = nullptr;
};

ReviewPage makeReviewPage(const Session &session, const WordLookup &words, const ReviewOptions &options = {});

// "<folder>/<notes file's base name> review.html"
QString reviewPagePath(const QString &notesPath);

} // namespace tallyhook
