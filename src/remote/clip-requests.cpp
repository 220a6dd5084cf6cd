/*
 * Resolves a CutClip request to a marker in two steps: parseCutClip checks the JSON and stores
 * either an id or a label, then findRequestedMarker searches the labelled markers for it. Both put
 * a finished answer in *error on a fault and leave it untouched on success. The search relies on a
 * request that parsed successfully.
 */
#include "remote/clip-requests.hpp"
#include "remote/marker-requests.hpp"

#include <cmath>

namespace tallyhook {

bool parseCutClip(const QJsonObject &request, CutClipRequest *out, QJsonObject *error)
{
	const QString labelKey = QStringLiteral("label");
	const QString idKey = QStringLiteral("id");
	const QJsonValue label = request.value(labelKey);
	const QJsonValue id = request.value(idKey);
	const bool hasLabel = !label.isUndefined() && !label.isNull();
	const bool hasId = !id.isUndefined() && !id.isNull();
	if (!hasLabel && !hasId) {
		*error = errorAnswer(labelKey, QStringLiteral("label or id is missing: name the clip by its label "
							      "(\"Clip 2\") or its id"));
		return false;
	}
	if (hasLabel && hasId) {
		*error = errorAnswer(idKey, QStringLiteral("give label or id, not both"));
		return false;
	}
	if (hasId) {
		// JSON numbers arrive as doubles, so range and wholeness are checked before the cast to
		// qint32: 2.5 fails the floor test and 2147483648 the upper bound.
		const double number = id.toDouble(-1);
		if (!id.isDouble() || number < 1 || number > 2147483647.0 || std::floor(number) != number) {
			*error = errorAnswer(idKey, QStringLiteral("id must be a marker's id, a whole number from 1"));
			return false;
		}
		out->byId = true;
		out->id = qint32(number);
		return true;
	}
	if (!label.isString()) {
		*error = errorAnswer(labelKey, QStringLiteral("label must be a string such as \"Clip 2\""));
		return false;
	}
	out->byId = false;
	out->label = label.toString().trimmed();
	return true;
}

const Marker *findRequestedMarker(const std::vector<LabelledMarker> &markers, const CutClipRequest &request,
				  QJsonObject *error)
{
	// Case is ignored and parsing has trimmed the label, so " clip 2 " finds "Clip 2". The result
	// points at the entry's marker, not at a copy.
	for (const LabelledMarker &shown : markers) {
		if (request.byId ? shown.marker->id == request.id
				 : shown.label().compare(request.label, Qt::CaseInsensitive) == 0)
			return shown.marker;
	}
	*error = errorAnswer(
		request.field(),
		request.byId ? QStringLiteral("No marker has the id %1 in this session").arg(request.id)
			     : QStringLiteral("No marker is labelled \"%1\" in this session").arg(request.label));
	return nullptr;
}

} // namespace tallyhook
