#pragma once

// What the session reports, in the user's language: the panel's side of the
// typed values that the session and the model hand it.

#include "model/marker.hpp"
#include "session/session-message.hpp"

#include <QList>
#include <QString>
#include <QStringList>

namespace tallyhook {

// "Clip 3", "Mark 2"
QString markerName(MarkerType type, int number);
QString markerName(const MarkerName &name);
// "no start, no note"
QString issueWords(const QList<MarkerIssue> &issues);
QString sessionMessageText(const SessionMessage &news);
// Report lines as the message line shows them, each a sentence: a full stop
// where a line ends without one.
QString sentences(const QStringList &lines);

} // namespace tallyhook
