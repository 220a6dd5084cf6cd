#pragma once

// Which markers were added, changed or removed between two looks at a
// session, for remote tools that follow the markers as they happen.

#include "model/display-order.hpp"
#include "model/session.hpp"

#include <QJsonObject>
#include <QString>

#include <vector>

namespace tallyhook {

struct MarkerChange {
	enum class Kind { Added, Changed, Removed };
	Kind kind;
	// markerJson of the marker; for a removed one, as it was last seen.
	QJsonObject marker;
	// The marker itself (as last seen, for a removed one) and its label.
	Marker value;
	QString label;
};

class MarkerChangeTracker {
public:
	// Forgets what was seen: the next look reports every marker as added.
	void reset();
	// Compares the session's markers with the last look, by id. A marker
	// whose label moved (another one was placed before it) counts as changed.
	std::vector<MarkerChange> update(const Session &session);
	// The same, with the session's labelledMarkers() worked out already.
	std::vector<MarkerChange> update(const Session &session, const std::vector<LabelledMarker> &ordered);
	// After a change that the session told as delta, with its display order
	// up to date: only the markers it names are looked at, unless other
	// markers moved too (then as above).
	std::vector<MarkerChange> update(const Session &session, const DisplayOrder &order, const MarkerDelta &delta);

private:
	struct Seen {
		Marker marker;
		// Its number among its type: the label without making the text.
		int number;
	};
	// By id, so that a look is one walk along two sorted lists and copies
	// only what changed: a long session stays cheap to follow.
	std::vector<Seen> seen;
};

} // namespace tallyhook
