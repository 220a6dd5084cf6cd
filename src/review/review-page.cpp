/*
 * Builds the whole HTML text of a session's page in memory. makeReviewPage() turns each marker
 * into a card with two shots, ties existing clip files to the cards by label and opens the
 * recording once to see whether it can be read. If so, readPictures() fills the shots on several
 * threads through pointers into the cards. Once those threads have ended, the calling thread puts
 * the text together from the cards, so nothing is locked here.
 */
#include "review/review-page.hpp"

#include "clips/clip-files.hpp"
#include "model/time-text.hpp"
#include "pictures/frame-reader.hpp"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <thread>
#include <vector>

namespace tallyhook {

namespace {

// One time of a card that wants a picture.
struct Shot {
	// Counts only while `known` is true; an unknown time carries the marker's number here all the
	// same.
	qint64 ms = 0;
	bool known = false;
	Picture picture;
	PictureFailure failure;
};

// The marker is pointed to, not copied: it must outlive the card.
struct Card {
	const Marker *marker;
	QString label;
	Shot start;
	Shot end;
	QString clipFile; // relative to the page, when the clip's file exists
};

// Appended as Latin-1, so it must stay within that character set. Its class names are the ones
// cardHtml(), timeReason() and makeReviewPage() write; rename them together.
const char styleSheet[] = R"css(
:root { color-scheme: light; }
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; margin: 0 auto; max-width: 72rem;
  padding: 1rem; color: #1d1d1f; background: #fff; line-height: 1.4; }
header h1 { font-size: 1.4rem; margin: 0 0 .5rem; overflow-wrap: anywhere; }
header dl { display: grid; grid-template-columns: max-content 1fr; gap: .1rem 1rem; margin: 0 0 .75rem; }
header dt { font-weight: 600; }
header dd { margin: 0; overflow-wrap: anywhere; }
.notes { white-space: pre-wrap; background: #f4f4f6; border-radius: 6px; padding: .5rem .75rem; margin: .5rem 0; }
.warning { background: #fff4e0; border-left: 4px solid #c77700; padding: .5rem .75rem; margin: .5rem 0; }
main { display: grid; grid-template-columns: repeat(auto-fill, minmax(22rem, 1fr)); gap: 1rem; margin-top: 1rem; }
article { border: 1px solid #d0d0d6; border-radius: 8px; padding: .75rem; break-inside: avoid; page-break-inside: avoid; }
article h2 { font-size: 1.1rem; margin: 0 0 .5rem; }
.pictures { display: flex; flex-wrap: wrap; gap: .5rem; margin-bottom: .5rem; }
figure { margin: 0; }
figure img { display: block; width: 160px; max-width: 100%; height: auto; border-radius: 4px; background: #222; }
figcaption { font-size: .85rem; color: #555; }
.times { font-family: ui-monospace, "DejaVu Sans Mono", monospace; margin: 0 0 .25rem; }
.note { white-space: pre-wrap; margin: .25rem 0; overflow-wrap: anywhere; }
.reason, .missing { color: #555; font-size: .9rem; margin: .1rem 0; }
.attention { color: #a33a00; font-weight: 600; margin: .25rem 0; }
footer { margin-top: 1.5rem; }
@media (max-width: 40rem) {
  body { padding: .5rem; }
  main { grid-template-columns: 1fr; }
  figure { flex: 1 1 40%; }
  figure img { width: 100%; max-width: 320px; }
}
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  main { display: block; }
  article { border-color: #999; margin: 0 0 .5rem; }
  a { color: inherit; }
  .warning { border-left-color: #000; background: none; }
}
)css";

// Replaces <, >, & and the double quote, so the result fits element text and double-quoted
// attributes, but not single-quoted ones.
QString escaped(const QString &text)
{
	return text.toHtmlEscaped();
}

// A path relative to the page as a link: every part percent-encoded.
QString relativeLink(const QString &relative)
{
	// Split first, so that the slashes stay separators: "clips/a #1.mkv" becomes
	// "clips/a%20%231.mkv". A ".." part comes through unchanged, since dots are not encoded.
	QStringList parts;
	for (const QString &part : relative.split(QLatin1Char('/')))
		parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
	return parts.join(QLatin1Char('/'));
}

// Keeps the order of `issues`. There is no default case: a kind without a case of its own adds
// nothing to the text.
QString issueList(const QList<MarkerIssue> &issues, const WordLookup &words)
{
	QStringList list;
	for (const MarkerIssue issue : issues) {
		switch (issue) {
		case MarkerIssue::NoStart:
			list << words("Tallyhook.Issue.NoStart");
			break;
		case MarkerIssue::NoEnd:
			list << words("Tallyhook.Issue.NoEnd");
			break;
		case MarkerIssue::Estimated:
			list << words("Tallyhook.Issue.Estimated");
			break;
		case MarkerIssue::NoNote:
			list << words("Tallyhook.Issue.NoNote");
			break;
		}
	}
	return list.join(words("Tallyhook.List.Separator"));
}

// Reads the pictures of `shots` on a few threads, each with its reader and
// a stretch of the recording of its own (in time order: seeks stay short).
void readPictures(const QString &recording, std::vector<Shot *> shots, const ReviewOptions &options)
{
	std::sort(shots.begin(), shots.end(), [](const Shot *a, const Shot *b) { return a->ms < b->ms; });
	// One thread per eight shots, rounded down, at least one, and no more than the option or the
	// cores allow. With 25 shots and four cores: 25 / 8 = 3 threads.
	const int threads = int(std::min<size_t>(
		std::max<size_t>(1, shots.size() / 8),
		size_t(options.threads > 0 ? options.threads : std::clamp(QThread::idealThreadCount(), 1, 4))));
	// Each call has a range of its own, so the shots need no lock. The cache is shared by all the
	// threads.
	const auto work = [&](size_t from, size_t to) {
		FrameReader reader;
		bool opened = false;
		for (size_t i = from; i < to; ++i) {
			// Looked at before each shot: a read under way is finished first, and the shots after
			// it stay without a picture.
			if (options.cancel && options.cancel->load())
				return;
			Shot &shot = *shots[i];
			if (options.cache && options.cache->find(recording, shot.ms, &shot.picture))
				continue;
			// Opened at the first shot the cache lacks: a range found whole in the cache never
			// opens the recording.
			if (!opened) {
				shot.failure = reader.open(recording);
				if (shot.failure.failed())
					return;
				opened = true;
			}
			shot.failure = reader.read(shot.ms, &shot.picture);
			if (!shot.failure.failed() && options.cache)
				options.cache->store(recording, shot.ms, shot.picture);
		}
	};
	std::vector<std::thread> running;
	// Rounded up, so that no shot is left over: 25 shots on 3 threads give 9 each, as 0-8, 9-17
	// and 18-24. With many threads the rounding can leave the last ones nothing, hence the test of
	// `from` below.
	const size_t each = (shots.size() + size_t(threads) - 1) / size_t(threads);
	for (int t = 1; t < threads; ++t) {
		const size_t from = size_t(t) * each;
		if (from < shots.size())
			running.emplace_back(work, from, std::min(shots.size(), from + each));
	}
	// The calling thread takes the first range itself, so `running` holds one thread fewer than
	// `threads`. The others use this function's locals by reference and must be joined before it
	// returns.
	work(0, std::min(shots.size(), each));
	for (std::thread &thread : running)
		thread.join();
}

// Adds nothing for a shot without a picture, which lets cardHtml() leave out the surrounding block
// when neither time has one. `word` goes in unescaped: pass fixed text only.
void figure(QString &out, const QString &word, const QString &time, const Shot &shot)
{
	if (shot.picture.isNull())
		return;
	out += QStringLiteral("<figure><img src=\"data:image/jpeg;base64,");
	out += QString::fromLatin1(shot.picture.jpeg.toBase64());
	out += QStringLiteral("\" width=\"%1\" height=\"%2\" alt=\"%3 %4\"><figcaption>%3 %4</figcaption></figure>")
		       .arg(shot.picture.width)
		       .arg(shot.picture.height)
		       .arg(word, escaped(time));
}

// The text behind `key` needs a %1 for the reason. It is escaped after the two are joined, so both
// are covered.
void timeReason(QString &out, const char *key, const TimePoint &point, const WordLookup &words)
{
	if (!point.reason.isEmpty())
		out += QStringLiteral("<p class=\"reason\">%1</p>").arg(escaped(words(key).arg(point.reason)));
}

void cardHtml(QString &out, const Card &card, const QString &recordingPath, bool pictures, const WordLookup &words)
{
	const Marker &marker = *card.marker;
	const bool clip = marker.type == MarkerType::Clip;
	const QString startTime = timePointText(marker.start);
	// An open clip has no end yet; whatever `end` holds is not shown.
	const QString endTime = marker.open ? QStringLiteral("--:--:--") : timePointText(marker.end);
	// The id is the label in lower case with hyphens for spaces: "Clip 2" would give "clip-2".
	// replace() changes its string in place, hence the copy.
	out += QStringLiteral("<article id=\"%1\">\n<h2>%2</h2>\n")
		       .arg(QString(card.label).replace(QLatin1Char(' '), QLatin1Char('-')).toLower(),
			    escaped(card.label));
	QString figures;
	figure(figures, clip ? QStringLiteral("START") : QStringLiteral("AT"), startTime, card.start);
	if (clip)
		figure(figures, QStringLiteral("END"), endTime, card.end);
	if (!figures.isEmpty())
		out += QStringLiteral("<div class=\"pictures\">") + figures + QStringLiteral("</div>\n");
	if (clip)
		out += QStringLiteral("<p class=\"times\">START %1 &ndash; END %2</p>\n")
			       .arg(escaped(startTime), escaped(endTime));
	else
		out += QStringLiteral("<p class=\"times\">AT %1</p>\n").arg(escaped(startTime));
	const QString note = marker.noteText();
	out += QStringLiteral("<p class=\"note\">%1</p>\n")
		       .arg(escaped(note.isEmpty() ? words("Tallyhook.List.NoNote") : note));
	timeReason(out, "Tallyhook.List.StartReason", marker.start, words);
	if (clip)
		timeReason(out, "Tallyhook.List.EndReason", marker.end, words);
	// Why a time of a readable recording has no picture.
	if (pictures) {
		// The END shot of a mark or an open clip is marked TimeUnknown too. Without this skip the
		// card would give a reason for a time it does not have.
		for (const Shot *shot : {&card.start, &card.end}) {
			if (shot == &card.end && (!clip || marker.open))
				continue;
			if (shot->picture.isNull() && shot->failure.failed())
				out += QStringLiteral("<p class=\"missing\">%1</p>\n")
					       .arg(escaped(pictureFailureWords(shot->failure, recordingPath, words)));
		}
	}
	const QList<MarkerIssue> issues = marker.issues();
	if (!issues.isEmpty())
		out += QStringLiteral("<p class=\"attention\">%1</p>\n")
			       .arg(escaped(words("Tallyhook.List.NeedsAttention").arg(issueList(issues, words))));
	if (!card.clipFile.isEmpty())
		out += QStringLiteral("<p><a href=\"%1\">%2</a></p>\n")
			       .arg(escaped(relativeLink(card.clipFile)),
				    escaped(words("Tallyhook.Review.ClipFile")
						    .arg(QFileInfo(card.clipFile).fileName())));
	out += QStringLiteral("</article>\n");
}

} // namespace

QString reviewPagePath(const QString &notesPath)
{
	// completeBaseName() drops the last suffix only: "show.part1.txt" gives "show.part1
	// review.html".
	const QFileInfo notes(notesPath);
	return QDir(notes.absolutePath()).filePath(notes.completeBaseName() + QStringLiteral(" review.html"));
}

// `words` is called on the calling thread only, never by the threads that read pictures. The html
// stays empty when there are no markers or the page is cancelled.
ReviewPage makeReviewPage(const Session &session, const WordLookup &words, const ReviewOptions &options)
{
	ReviewPage page;
	if (session.markers.isEmpty()) {
		page.failure.kind = ExportFailureKind::NoMarkers;
		return page;
	}
	const bool recorded = session.kind == SessionKind::Recording && !session.recordingPath.isEmpty();
	page.recordingPath = recorded ? recordingLocation(session) : QString();

	// The cards in the panel's order: the latest first.
	std::vector<LabelledMarker> labelled = session.labelledMarkers();
	std::reverse(labelled.begin(), labelled.end());
	std::vector<Card> cards;
	cards.reserve(labelled.size());
	for (const LabelledMarker &entry : labelled) {
		const Marker &marker = *entry.marker;
		Card card{&marker, entry.label(), {}, {}, {}};
		card.start.known = marker.start.quality != TimeQuality::Unknown;
		card.start.ms = marker.start.ms;
		// END is unknown for a mark, for an open clip and for a clip whose end has no known time.
		card.end.known =
			marker.type == MarkerType::Clip && !marker.open && marker.end.quality != TimeQuality::Unknown;
		card.end.ms = marker.end.ms;
		// Set beforehand, because readPictures() is never given these shots.
		for (Shot *shot : {&card.start, &card.end})
			if (!shot->known)
				shot->failure = {PictureFailureKind::TimeUnknown, QString()};
		cards.push_back(card);
	}

	// The clip files that exist, as the clip files' plan names them.
	if (recorded) {
		const ClipPlan plan = planClipFiles(session);
		// Links are made relative to the page's folder, so they hold when the page and its clips
		// are moved together.
		const QDir pageFolder = QFileInfo(reviewPagePath(session.notesPath)).absoluteDir();
		for (const ClipCut &cut : plan.cuts) {
			const QString file = QDir(plan.folder).filePath(cut.fileName);
			if (!QFileInfo(file).isFile())
				continue;
			// The label is the only tie between a cut and its card: the plan and labelledMarkers()
			// must name a marker alike.
			for (Card &card : cards)
				if (card.label == cut.label)
					card.clipFile = pageFolder.relativeFilePath(file);
		}
	}

	if (!recorded) {
		page.recordingFailure = {PictureFailureKind::NoRecording, QString()};
	} else {
		// Tried once before any thread starts: an unreadable recording then gives one warning at
		// the top instead of a reason on each card.
		FrameReader probe;
		page.recordingFailure = probe.open(page.recordingPath);
		// Here the failure concerns the file as a whole, not a single time, so it gets the kind
		// that says so.
		if (page.recordingFailure.kind == PictureFailureKind::Undecodable)
			page.recordingFailure.kind = PictureFailureKind::NotAVideo;
	}
	if (!page.recordingFailure.failed()) {
		// Pointers into `cards`: that vector must not grow or be reordered until readPictures()
		// has returned.
		std::vector<Shot *> shots;
		for (Card &card : cards)
			for (Shot *shot : {&card.start, &card.end})
				if (shot->known)
					shots.push_back(shot);
		readPictures(page.recordingPath, shots, options);
	}
	// The last look at the flag: some shots may be unread, so no html is made of them. A cancel
	// that comes later no longer stops the page.
	if (options.cancel && options.cancel->load()) {
		page.cancelled = true;
		return page;
	}

	// Name and folder shown are those the session holds; the pictures come from
	// page.recordingPath, which may be another place.
	const QFileInfo recordingFile(session.recordingPath);
	const QString title = recorded ? recordingFile.fileName() : words("Tallyhook.Review.Stream");
	QString &out = page.html;
	// A first guess to spare regrowth, not a limit: 10 cards reserve 4096 + 120000 = 124096
	// characters.
	out.reserve(4096 + int(cards.size()) * 12000);
	// Both values go into one arg() call, so a "%1" within a file name is not taken for a
	// placeholder.
	out += QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
			      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
			      "<title>%2</title>\n<style>")
		       .arg(escaped(words("Tallyhook.Review.Language")),
			    escaped(words("Tallyhook.Review.Title").arg(title)));
	out += QLatin1String(styleSheet);
	out += QStringLiteral("</style>\n</head>\n<body>\n<header>\n<h1>%1</h1>\n<dl>\n")
		       .arg(escaped(words("Tallyhook.Review.Title").arg(title)));
	const auto row = [&out](const QString &term, const QString &value) {
		out += QStringLiteral("<dt>%1</dt><dd>%2</dd>\n").arg(escaped(term), escaped(value));
	};
	if (recorded) {
		row(words("Tallyhook.Review.Recording"), recordingFile.fileName());
		row(words("Tallyhook.Review.Folder"), QDir::toNativeSeparators(recordingFile.absolutePath()));
	}
	if (session.started.isValid())
		row(words("Tallyhook.Review.Started"), session.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
	if (!session.endLine.isEmpty())
		row(words("Tallyhook.Review.End"), session.endLine);
	row(words("Tallyhook.Review.Markers"), QString::number(cards.size()));
	out += QStringLiteral("</dl>\n");
	// A stream has a recordingFailure too, NoRecording, but gets no warning: there was no
	// recording to read.
	if (recorded && page.recordingFailure.failed())
		out += QStringLiteral("<p class=\"warning\">%1</p>\n")
			       .arg(escaped(words("Tallyhook.Review.NoPictures")
						    .arg(pictureFailureWords(page.recordingFailure, page.recordingPath,
									     words))));
	if (!session.sessionNote.isEmpty())
		out += QStringLiteral("<h2>%1</h2>\n<p class=\"notes\">%2</p>\n")
			       .arg(escaped(words("Tallyhook.Review.SessionNote")), escaped(session.sessionNote));
	out += QStringLiteral("</header>\n<main>\n");
	for (const Card &card : cards) {
		const bool hasEnd = card.marker->type == MarkerType::Clip && !card.marker->open;
		for (const Shot *shot : {&card.start, &card.end}) {
			if (shot == &card.end && !hasEnd)
				continue;
			// The conditional picks the counter itself, and ++ raises it. A clip with a START
			// picture and none for END adds one to each; an open clip counts its START only.
			++(shot->picture.isNull() ? page.withoutPicture : page.pictures);
		}
		cardHtml(out, card, page.recordingPath, recorded && !page.recordingFailure.failed(), words);
	}
	out += QStringLiteral("</main>\n");
	if (!session.closingNote.isEmpty())
		out += QStringLiteral("<footer>\n<h2>%1</h2>\n<p class=\"notes\">%2</p>\n</footer>\n")
			       .arg(escaped(words("Tallyhook.Review.ClosingNote")), escaped(session.closingNote));
	out += QStringLiteral("</body>\n</html>\n");
	// ok() is true here even when the recording gave no pictures: recordingFailure does not stop
	// the page from being written.
	return page;
}

} // namespace tallyhook
