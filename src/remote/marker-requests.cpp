/*
 * Checks AddMarker requests and builds the JSON answers for remote tools. parseAddMarker looks at
 * quickNote, then type, then note, and the first fault becomes the answer through errorAnswer. By
 * then out may be partly filled, so it counts only when true is returned. Whether a quick note
 * with the given text exists is not checked here.
 */
#include "remote/marker-requests.hpp"

namespace tallyhook {

int codePointCount(const QString &text)
{
	int count = 0;
	const int size = int(text.size());
	// "a" followed by one emoji is three UTF-16 units but counts as 2. The test of i + 1 against
	// size keeps a high surrogate at the very end from reading past the text.
	for (int i = 0; i < size; ++i, ++count) {
		// A pair of surrogates is one code point; a lone one counts alone.
		if (text.at(i).isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
			++i;
	}
	return count;
}

QJsonObject errorAnswer(const QString &field, const QString &message)
{
	QJsonObject answer;
	answer[QStringLiteral("ok")] = false;
	answer[QStringLiteral("field")] = field;
	answer[QStringLiteral("error")] = message;
	return answer;
}

// The answer is taken by value, so the caller's object stays as it was; an "ok" already in it is
// overwritten.
QJsonObject okAnswer(QJsonObject answer)
{
	answer[QStringLiteral("ok")] = true;
	return answer;
}

QJsonArray quickNotesJson(const QuickNotes &notes)
{
	QJsonArray list;
	for (const QuickNote &note : notes.notes()) {
		QJsonObject json;
		json[QStringLiteral("text")] = note.text;
		json[QStringLiteral("kind")] = quickNoteKindName(note.kind);
		json[QStringLiteral("hotkey")] = quickNoteHotkeyName(note.text);
		list.append(json);
	}
	return list;
}

bool parseAddMarker(const QJsonObject &request, AddMarkerRequest *out, QJsonObject *error)
{
	const QString typeKey = QStringLiteral("type");
	const QString noteKey = QStringLiteral("note");
	const QString quickNoteKey = QStringLiteral("quickNote");
	const QJsonValue quickNote = request.value(quickNoteKey);
	// An explicit null counts the same as a missing field, here and for type and note.
	out->hasQuickNote = !quickNote.isUndefined() && !quickNote.isNull();
	if (out->hasQuickNote && !quickNote.isString()) {
		*error = errorAnswer(quickNoteKey,
				     QStringLiteral("quickNote must be a string: the text of a quick note"));
		return false;
	}
	out->quickNote = quickNote.toString();
	const QJsonValue type = request.value(typeKey);
	out->hasType = !type.isUndefined() && !type.isNull();
	if (!out->hasType && !out->hasQuickNote) {
		*error = errorAnswer(typeKey, QStringLiteral("type is missing: use \"start\", \"end\" or \"mark\""));
		return false;
	}
	// Without a type, the quick note's kind decides.
	const QString name = type.toString();
	if (!out->hasType) {
		// Only fills the field: hasType is false here, and that tells the caller not to rely on
		// this value.
		out->type = RemoteMarkType::Mark;
	} else if (type.isString() && name == QLatin1String("start")) {
		out->type = RemoteMarkType::Start;
	} else if (type.isString() && name == QLatin1String("end")) {
		out->type = RemoteMarkType::End;
	} else if (type.isString() && name == QLatin1String("mark")) {
		out->type = RemoteMarkType::Mark;
	} else {
		*error = errorAnswer(typeKey, QStringLiteral("type must be \"start\", \"end\" or \"mark\""));
		return false;
	}

	// Beside a quickNote, a null note passes but even an empty string is refused. The length limit
	// is inclusive: 1000 emoji pass although they take 2000 UTF-16 units, and 1001 characters
	// fail.
	const QJsonValue note = request.value(noteKey);
	if (note.isUndefined() || note.isNull()) {
		out->note.clear();
	} else if (out->hasQuickNote) {
		*error = errorAnswer(quickNoteKey, QStringLiteral("give either note or quickNote, not both"));
		return false;
	} else if (!note.isString()) {
		*error = errorAnswer(noteKey, QStringLiteral("note must be a string"));
		return false;
	} else if (codePointCount(note.toString()) > maxRemoteNoteLength) {
		*error = errorAnswer(noteKey,
				     QStringLiteral("note is longer than %1 characters").arg(maxRemoteNoteLength));
		return false;
	} else {
		out->note = note.toString();
	}
	return true;
}

} // namespace tallyhook
