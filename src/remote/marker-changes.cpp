#include "marker-changes.hpp"

#include "marker-json.hpp"

#include <algorithm>

void MarkerChangeTracker::reset()
{
	seen.clear();
}

std::vector<MarkerChange> MarkerChangeTracker::update(const Session &session)
{
	std::vector<MarkerChange> changes;
	QHash<qint32, Seen> now;
	now.reserve(session.markers.size());
	for (const LabelledMarker &entry : session.labelledMarkers()) {
		const Marker &marker = *entry.marker;
		const QString label = entry.label();
		const auto before = seen.constFind(marker.id);
		if (before == seen.constEnd())
			changes.push_back({MarkerChange::Added, markerJson(marker, label), marker, label});
		else if (before->marker != marker || before->label != label)
			changes.push_back({MarkerChange::Changed, markerJson(marker, label), marker, label});
		now.insert(marker.id, {marker, label});
	}

	std::vector<MarkerChange> removed;
	for (auto it = seen.constBegin(); it != seen.constEnd(); ++it) {
		if (!now.contains(it.key()))
			removed.push_back(
				{MarkerChange::Removed, markerJson(it->marker, it->label), it->marker, it->label});
	}
	// Removals first, in id order, so that a tool that keys by label sees
	// the old holder of a label go before its new holder arrives.
	std::sort(removed.begin(), removed.end(),
		  [](const MarkerChange &a, const MarkerChange &b) { return a.value.id < b.value.id; });
	removed.insert(removed.end(), changes.begin(), changes.end());
	seen.swap(now);
	return removed;
}
