#pragma once

// The panel on the fake host; its session is the one tested.

#include "tests/support/host-fixture.hpp"
#include "clips/clip-files-job.hpp"
#include "live-clips/live-clips.hpp"
#include "dock/marker-dock.hpp"
#include "dock/marker-list-model.hpp"

#include <QLabel>
#include "dock/marker-list-view.hpp"

#include <QHeaderView>

#include <memory>

namespace tallyhook {

class DockFixture : public HostFixture {
public:
	DockFixture()
		: owned(std::make_unique<MarkerSession>()),
		  clipFiles(std::make_unique<ClipFilesJob>()),
		  liveClips(std::make_unique<LiveClips>(*owned)),
		  dock(std::make_unique<MarkerDock>(*owned, *clipFiles, *liveClips))
	{
		test(*owned);
	}
	~DockFixture()
	{
		dock.reset();
		liveClips.reset();
		clipFiles.reset();
		owned.reset();
	}

	// A widget, timer or action of the panel by its object name.
	template<class T> T *find(const char *name) const
	{
		T *found = dock->findChild<T *>(QString::fromLatin1(name));
		if (!found)
			qFatal("the panel has no %s named \"%s\"", T::staticMetaObject.className(), name);
		return found;
	}

	// The message the panel shows.
	QString message() const { return find<QLabel>("message")->text(); }

	// The marker list and what its rows show.
	MarkerListView *list() const { return find<MarkerListView>("markers"); }
	int rowCount() const { return list()->model()->rowCount(); }
	QModelIndex cell(int row, int column = 0) const { return list()->model()->index(row, column); }
	QString text(int row, int column) const { return cell(row, column).data().toString(); }
	// The id of the marker in the current row, 0 when there is none.
	int currentId() const
	{
		const QModelIndex current = list()->currentIndex();
		return current.isValid() ? current.siblingAtColumn(0).data(markerIdRole).toInt() : 0;
	}
	void selectRow(int row) const { list()->setCurrentIndex(cell(row)); }
	void selectMarker(int id) const
	{
		for (int row = 0; row < rowCount(); ++row) {
			if (cell(row).data(markerIdRole).toInt() == id)
				selectRow(row);
		}
	}

	std::unique_ptr<MarkerSession> owned;
	std::unique_ptr<ClipFilesJob> clipFiles;
	std::unique_ptr<LiveClips> liveClips;
	std::unique_ptr<MarkerDock> dock;
};

} // namespace tallyhook
