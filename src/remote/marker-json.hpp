#pragma once

// What the module tells remote tools (obs-websocket clients) about a session
// and its markers, as JSON objects.

#include "model/session.hpp"

#include <QJsonObject>

namespace tallyhook {

// The ms of a time that is unknown, and of the end of a clip still open.
constexpr qint64 unknownMs = -1;

// label, id, type, open, start, end (clips only): each time point with its
// time text ("00:01:30", "~00:01:30", "??:??:??"), ms (unknownMs when the
// time is not known), quality, note and reason.
QJsonObject markerJson(const Marker &marker, const QString &label);
// active, kind, notesPath, recordingPath, markers in display order.
QJsonObject sessionJson(const Session &session);
// The name of a recording chapter for a marker: its label, then its note
// when it has one ("Mark 2: crowd goes wild").
QString chapterName(const QString &label, const QString &note);

} // namespace tallyhook
