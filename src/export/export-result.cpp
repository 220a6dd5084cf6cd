#include "export/export-result.hpp"

#include <QStringList>

#include <utility>
#include <vector>

namespace tallyhook {

QString ExportResult::leftOutSummary() const
{
	if (leftOut.isEmpty())
		return QString();

	// Grouped by reason, in the order the reasons first appear.
	std::vector<std::pair<QString, QStringList>> groups;
	for (const LeftOutMarker &marker : leftOut) {
		auto group = groups.begin();
		while (group != groups.end() && group->first != marker.reason)
			++group;
		if (group == groups.end()) {
			groups.emplace_back(marker.reason, QStringList());
			group = groups.end() - 1;
		}
		group->second.append(marker.label);
	}

	const int shownLabels = 5;
	QStringList parts;
	for (const auto &group : groups) {
		QStringList labels = group.second.mid(0, shownLabels);
		if (group.second.size() > shownLabels)
			labels.append(QStringLiteral("and %1 more").arg(group.second.size() - shownLabels));
		parts.append(QStringLiteral("%1 (%2)").arg(group.first, labels.join(QStringLiteral(", "))));
	}
	const int count = int(leftOut.size());
	return QStringLiteral("Left out %1 %2: %3")
		.arg(count)
		.arg(count == 1 ? QStringLiteral("marker") : QStringLiteral("markers"))
		.arg(parts.join(QStringLiteral("; ")));
}

} // namespace tallyhook
