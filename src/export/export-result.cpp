#include "export/export-result.hpp"

namespace tallyhook {

QList<ExportFile> ExportResult::files() const
{
	QList<ExportFile> all;
	if (!ok())
		return all;
	all.append({nameSuffix, text});
	all.append(moreFiles);
	return all;
}

std::vector<LeftOutGroup> leftOutGroups(const QList<LeftOutMarker> &leftOut)
{
	std::vector<LeftOutGroup> groups;
	for (const LeftOutMarker &marker : leftOut) {
		auto group = groups.begin();
		while (group != groups.end() && group->reason != marker.reason)
			++group;
		if (group == groups.end()) {
			groups.push_back({marker.reason, QStringList()});
			group = groups.end() - 1;
		}
		group->labels.append(marker.label);
	}
	return groups;
}

} // namespace tallyhook
