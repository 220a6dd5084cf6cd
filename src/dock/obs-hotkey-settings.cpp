#include "dock/obs-hotkey-settings.hpp"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include <obs-frontend-api.h>

namespace tallyhook {

namespace {

// OBS's settings dialog names its pages; the list beside them picks one.
void showHotkeyPage()
{
	for (QWidget *window : QApplication::topLevelWidgets()) {
		if (!window->inherits("OBSBasicSettings"))
			continue;
		auto *page = window->findChild<QWidget *>(QStringLiteral("hotkeyPage"));
		auto *pages = page ? qobject_cast<QStackedWidget *>(page->parentWidget()) : nullptr;
		auto *choice = window->findChild<QListWidget *>();
		if (pages && choice && pages->indexOf(page) >= 0)
			choice->setCurrentRow(pages->indexOf(page));
	}
}

} // namespace

std::function<void()> obsHotkeySettings()
{
	auto *mainWindow = static_cast<QWidget *>(obs_frontend_get_main_window());
	QAction *settings = mainWindow ? mainWindow->findChild<QAction *>(QStringLiteral("action_Settings")) : nullptr;
	if (!settings)
		return {};
	QPointer<QAction> action(settings);
	return [action] {
		if (!action)
			return;
		// OBS runs its settings as a modal dialog: the page is picked once
		// it shows, and the trigger returns when it closes.
		QTimer::singleShot(0, qApp, showHotkeyPage);
		action->trigger();
	};
}

} // namespace tallyhook
