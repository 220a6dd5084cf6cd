#pragma once

// The requests that remote tools send through obs-websocket, checked before
// anything changes.

#include "model/quick-notes.hpp"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tallyhook {

enum class RemoteMarkType { Start, End, Mark };

struct AddMarkerRequest {
	RemoteMarkType type = RemoteMarkType::Mark;
	// Without a type, a quick note's own kind decides.
	bool hasType = true;
	QString note;
	// The text of one of the quick notes, the marker's note; only the
	// session knows whether there is such a note.
	bool hasQuickNote = false;
	QString quickNote;
};

// Longer notes are refused: a note is one line of the notes file. The
// length is counted in Unicode code points, so an emoji is one character.
constexpr int maxRemoteNoteLength = 1000;

// Code points in text: a surrogate pair counts once.
int codePointCount(const QString &text);

// Reads {type: "start"|"end"|"mark", note?: string, quickNote?: string}
// (type may be left out when quickNote is given; note and quickNote not
// both). On a fault, *error is the answer to send (see errorAnswer) and false
// is returned.
bool parseAddMarker(const QJsonObject &request, AddMarkerRequest *out, QJsonObject *error);

// The quick notes for remote tools: [{text, kind, hotkey}], in their order.
QJsonArray quickNotesJson(const QuickNotes &notes);

// {ok: false, field, error}; field is empty when no one field is at fault.
QJsonObject errorAnswer(const QString &field, const QString &message);
// The same object with ok: true added.
QJsonObject okAnswer(QJsonObject answer);

} // namespace tallyhook
