#pragma once

// The panel on the fake host; its session is the one tested.

#include "host-fixture.hpp"
#include "marker-dock.hpp"

#include <QLabel>

#include <memory>

class DockFixture : public HostFixture {
public:
	DockFixture() : dock(std::make_unique<MarkerDock>()) { test(dock->controller()); }
	~DockFixture() { dock.reset(); }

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

	std::unique_ptr<MarkerDock> dock;
};
