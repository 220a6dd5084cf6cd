#pragma once

// The requests that remote tools send through obs-websocket, checked before
// anything changes.

#include <QJsonObject>
#include <QString>

namespace tallyhook {

enum class RemoteMarkType { Start, End, Mark };

struct AddMarkerRequest {
	RemoteMarkType type = RemoteMarkType::Mark;
	QString note;
};

// Longer notes are refused: a note is one line of the notes file. The
// length is counted in Unicode code points, so an emoji is one character.
constexpr int maxRemoteNoteLength = 1000;

// Code points in text: a surrogate pair counts once.
int codePointCount(const QString &text);

// Reads {type: "start"|"end"|"mark", note?: string}. On a fault, *error is
// the answer to send (see errorAnswer) and false is returned.
bool parseAddMarker(const QJsonObject &request, AddMarkerRequest *out, QJsonObject *error);

// {ok: false, field, error}; field is empty when no one field is at fault.
QJsonObject errorAnswer(const QString &field, const QString &message);
// The same object with ok: true added.
QJsonObject okAnswer(QJsonObject answer);

} // namespace tallyhook
