#pragma once

// CutClip: a remote tool asks for a clip's file, by its label or its id.

#include "model/session.hpp"

#include <QJsonObject>
#include <QString>

#include <vector>

namespace tallyhook {

struct CutClipRequest {
	bool byId = false;
	qint32 id = 0;
	QString label;
	// The field it names the marker by: "id" or "label".
	QString field() const { return byId ? QStringLiteral("id") : QStringLiteral("label"); }
};

// Reads {label: string} or {id: integer}. On a fault, *error is the answer
// to send and false is returned.
bool parseCutClip(const QJsonObject &request, CutClipRequest *out, QJsonObject *error);

// The marker the request names among the session's, or null; *error then
// says which field named none.
const Marker *findRequestedMarker(const std::vector<LabelledMarker> &markers, const CutClipRequest &request,
				  QJsonObject *error);

} // namespace tallyhook
