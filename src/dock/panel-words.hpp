#pragma once

// What the session reports, in the user's language: the panel's side of the
// typed values that the session and the model hand it.

#include "model/marker.hpp"
#include "session/session-message.hpp"

#include <QList>
#include <QString>

namespace tallyhook {

// "Clip 3", "Mark 2"
QString markerName(MarkerType type, int number);
QString markerName(const MarkerName &name);
// "no start, no note"
QString issueWords(const QList<MarkerIssue> &issues);
QString sessionMessageText(const SessionMessage &news);

} // namespace tallyhook
