/*
 * Turns a typed picture failure into text for the user: the kind picks a locale key, the caller's
 * lookup words it, and the path or detail fills its placeholder.
 */
#include "pictures/picture-words.hpp"

#include <QDir>

namespace tallyhook {

QString pictureFailureWords(const PictureFailure &failure, const QString &recordingPath, const WordLookup &words)
{
	const QString path = QDir::toNativeSeparators(recordingPath);
	switch (failure.kind) {
	case PictureFailureKind::None:
		return QString();
	case PictureFailureKind::TimeUnknown:
		return words("Tallyhook.Picture.TimeUnknown");
	case PictureFailureKind::NoRecording:
		return words("Tallyhook.Picture.NoRecording");
	case PictureFailureKind::RecordingMissing:
		// If the lookup gives back the bare key, it has no %1: arg() leaves it unchanged and the
		// path goes unshown.
		return words("Tallyhook.Picture.RecordingMissing").arg(path);
	case PictureFailureKind::NotAVideo:
		return words("Tallyhook.Picture.NotAVideo").arg(path);
	case PictureFailureKind::Undecodable:
		return words("Tallyhook.Picture.Undecodable").arg(failure.detail);
	case PictureFailureKind::PastEnd:
		return words("Tallyhook.Picture.PastEnd").arg(failure.detail);
	case PictureFailureKind::NotWrittenYet:
		return words("Tallyhook.Picture.NotWrittenYet");
	case PictureFailureKind::CacheNotWritable:
		return words("Tallyhook.Picture.CacheNotWritable");
	}
	// Only for values outside the enum; without a default, compilers can warn of an unhandled
	// kind.
	return QString();
}

} // namespace tallyhook
