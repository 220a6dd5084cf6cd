// tallyhook-e2e-probe: a test-only OBS module for the end-to-end tests.
//
// It lets the test client look at and use OBS's Qt user interface the way a
// person would, through obs-websocket vendor requests (vendor "tallyhook-e2e"):
// list the docks and the Docks menu, show a dock through its Docks menu entry,
// read the labels of a panel, click a button, fill in and confirm the modal
// dialog that is open, tell where the widgets of a panel or dialog are on the
// screen ("widgets", so that the test can click them with real X input), and
// wait until the UI thread has served everything that was queued to it before
// ("ui_sync").
//
// Vendor requests arrive on an obs-websocket worker thread. Every request runs
// its work on the UI thread with a blocking queued call, so the answer reflects
// the UI state after every event posted earlier has been handled. A click is
// only scheduled there (the button may open a modal dialog that runs its own
// event loop) and the request returns at once.

#include <obs-module.h>
#include <obs-frontend-api.h>
#include <graphics/graphics.h>
#include <media-io/video-io.h>
#include <util/platform.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

OBS_DECLARE_MODULE()

MODULE_EXPORT const char *obs_module_description(void)
{
	return "Test helper of the tallyhook end-to-end tests (not for production use).";
}

namespace {

// obs-websocket's vendor interface, reached through proc handlers (obs-websocket
// 5 exposes "obs_websocket_api_get_ph" on the global proc handler).
typedef void (*vendor_request_cb)(obs_data_t *, obs_data_t *, void *);
struct vendor_request_callback {
	vendor_request_cb callback;
	void *priv_data;
};

proc_handler_t *websocket_ph = nullptr;
void *vendor = nullptr;

bool register_request(const char *type, vendor_request_cb cb)
{
	calldata_t cd = {};
	vendor_request_callback callback = {cb, nullptr};
	calldata_set_ptr(&cd, "vendor", vendor);
	calldata_set_string(&cd, "type", type);
	calldata_set_ptr(&cd, "callback", &callback);
	proc_handler_call(websocket_ph, "vendor_request_register", &cd);
	bool ok = calldata_bool(&cd, "success");
	calldata_free(&cd);
	return ok;
}

QString utf8(const char *text)
{
	return QString::fromUtf8(text ? text : "");
}

void set_string(obs_data_t *data, const char *key, const QString &value)
{
	obs_data_set_string(data, key, value.toUtf8().constData());
}

// A list of rows: a tree or a table (the panel's marker list), not the
// header of one.
QAbstractItemView *as_list(QWidget *widget)
{
	if (qobject_cast<QTreeView *>(widget) || qobject_cast<QTableView *>(widget))
		return static_cast<QAbstractItemView *>(widget);
	return nullptr;
}

QList<QAbstractItemView *> lists_in(QWidget *root)
{
	QList<QAbstractItemView *> found;
	for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
		if (as_list(view))
			found << view;
	}
	return found;
}

// A list row's cells, and where the whole row is in its viewport.
QStringList row_texts(const QAbstractItemView *tree, int row)
{
	QStringList cells;
	for (int c = 0; c < tree->model()->columnCount(); ++c)
		cells << tree->model()->index(row, c).data().toString();
	return cells;
}

QRect row_rect(const QAbstractItemView *tree, int row)
{
	QRect r;
	for (int c = 0; c < tree->model()->columnCount(); ++c)
		r = r.united(tree->visualRect(tree->model()->index(row, c)));
	return r;
}

QString plain(QString text)
{
	// A button or action text without its mnemonic marks ("&Save" -> "Save").
	text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
	text.remove(QLatin1Char('&'));
	text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
	return text;
}

// Runs fn on the UI thread and waits for it.
void on_ui_thread(const std::function<void()> &fn)
{
	QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

QMainWindow *main_window()
{
	return static_cast<QMainWindow *>(obs_frontend_get_main_window());
}

QWidget *find_widget(const QString &objectName)
{
	for (QWidget *w : QApplication::allWidgets()) {
		if (w->objectName() == objectName)
			return w;
	}
	return nullptr;
}

// The root the request names: a widget by object name, the dock with that
// title, the active modal dialog ("@modal"), or the main window.
QWidget *request_root(obs_data_t *req, QString *error)
{
	const QString name = utf8(obs_data_get_string(req, "within"));
	if (name.isEmpty())
		return main_window();
	if (name == QLatin1String("@modal")) {
		QWidget *modal = QApplication::activeModalWidget();
		if (!modal)
			*error = QStringLiteral("no modal dialog is open");
		return modal;
	}
	if (name == QLatin1String("@popup")) {
		QWidget *popup = QApplication::activePopupWidget();
		if (!popup)
			*error = QStringLiteral("no popup (menu) is open");
		return popup;
	}
	if (QWidget *w = find_widget(name))
		return w;
	for (QDockWidget *dock : main_window()->findChildren<QDockWidget *>()) {
		if (dock->windowTitle() == name)
			return dock;
	}
	*error = QStringLiteral("no widget named %1").arg(name);
	return nullptr;
}

void put_geometry(obs_data_t *obj, QWidget *w)
{
	const QPoint global = w->mapToGlobal(QPoint(0, 0));
	obs_data_set_int(obj, "x", global.x());
	obs_data_set_int(obj, "y", global.y());
	obs_data_set_int(obj, "width", w->width());
	obs_data_set_int(obj, "height", w->height());
}

void req_ui_sync(obs_data_t *, obs_data_t *res, void *)
{
	uint64_t ns = 0;
	on_ui_thread([&] { ns = os_gettime_ns(); });
	obs_data_set_bool(res, "ok", true);
	obs_data_set_int(res, "uiTimeNs", (long long)ns);
}

// Every registered hotkey with the description OBS shows for it under
// Settings > Hotkeys (obs-websocket's GetHotkeyList gives only the names).
void req_hotkeys(obs_data_t *, obs_data_t *res, void *)
{
	obs_data_array_t *list = obs_data_array_create();
	obs_enum_hotkeys(
		[](void *data, obs_hotkey_id, obs_hotkey_t *key) {
			obs_data_t *entry = obs_data_create();
			obs_data_set_string(entry, "name", obs_hotkey_get_name(key));
			obs_data_set_string(entry, "description", obs_hotkey_get_description(key));
			obs_data_array_push_back(static_cast<obs_data_array_t *>(data), entry);
			obs_data_release(entry);
			return true;
		},
		list);
	obs_data_set_array(res, "hotkeys", list);
	obs_data_array_release(list);
}

void req_docks(obs_data_t *, obs_data_t *res, void *)
{
	on_ui_thread([&] {
		QMainWindow *main = main_window();
		obs_data_array_t *docks = obs_data_array_create();
		for (QDockWidget *dock : main->findChildren<QDockWidget *>()) {
			obs_data_t *d = obs_data_create();
			set_string(d, "objectName", dock->objectName());
			set_string(d, "title", dock->windowTitle());
			set_string(d, "class", QString::fromLatin1(dock->metaObject()->className()));
			obs_data_set_bool(d, "visible", dock->isVisible());
			obs_data_set_bool(d, "floating", dock->isFloating());
			if (!dock->isFloating())
				obs_data_set_int(d, "areaId", (int)main->dockWidgetArea(dock));
			QWidget *inner = dock->widget();
			set_string(d, "widgetClass",
				   inner ? QString::fromLatin1(inner->metaObject()->className()) : QString());
			set_string(d, "widgetObjectName", inner ? inner->objectName() : QString());
			put_geometry(d, dock);
			obs_data_array_push_back(docks, d);
			obs_data_release(d);
		}
		obs_data_set_array(res, "docks", docks);
		obs_data_array_release(docks);

		obs_data_array_t *menu = obs_data_array_create();
		QMenu *docksMenu = main->findChild<QMenu *>(QStringLiteral("menuDocks"));
		if (docksMenu) {
			for (QAction *action : docksMenu->actions()) {
				if (action->isSeparator())
					continue;
				obs_data_t *a = obs_data_create();
				set_string(a, "text", plain(action->text()));
				obs_data_set_bool(a, "checkable", action->isCheckable());
				obs_data_set_bool(a, "checked", action->isChecked());
				obs_data_array_push_back(menu, a);
				obs_data_release(a);
			}
		}
		obs_data_set_bool(res, "docksMenuFound", docksMenu != nullptr);
		obs_data_set_array(res, "docksMenu", menu);
		obs_data_array_release(menu);
		set_string(res, "mainWindowTitle", main->windowTitle());
	});
}

// Shows a dock the way a person does: by its entry in the Docks menu. With
// "dockRight" the (floating) dock is then put into the main window's right
// dock area, so that a screenshot of the main window shows it.
void req_show_dock(obs_data_t *req, obs_data_t *res, void *)
{
	const QString title = utf8(obs_data_get_string(req, "title"));
	const bool dockRight = obs_data_get_bool(req, "dockRight");
	on_ui_thread([&] {
		QMainWindow *main = main_window();
		QMenu *docksMenu = main->findChild<QMenu *>(QStringLiteral("menuDocks"));
		QAction *entry = nullptr;
		if (docksMenu) {
			for (QAction *action : docksMenu->actions()) {
				if (plain(action->text()) == title)
					entry = action;
			}
		}
		obs_data_set_bool(res, "menuEntryFound", entry != nullptr);
		if (entry && !entry->isChecked())
			entry->trigger();
		QDockWidget *dock = nullptr;
		for (QDockWidget *d : main->findChildren<QDockWidget *>()) {
			if (d->windowTitle() == title)
				dock = d;
		}
		obs_data_set_bool(res, "dockFound", dock != nullptr);
		if (dock && dockRight) {
			// A dock that OBS 29 added for a plug-in was never in a dock
			// area: add it to one first, then end its floating state.
			main->addDockWidget(Qt::RightDockWidgetArea, dock);
			dock->setFloating(false);
			dock->show();
			dock->raise();
		}
		if (dock) {
			obs_data_set_bool(res, "visible", dock->isVisible());
			obs_data_set_bool(res, "floating", dock->isFloating());
			put_geometry(res, dock);
		}
	});
}

void req_labels(obs_data_t *req, obs_data_t *res, void *)
{
	on_ui_thread([&] {
		QString error;
		QWidget *root = request_root(req, &error);
		obs_data_set_bool(res, "found", root != nullptr);
		set_string(res, "error", error);
		if (!root)
			return;
		obs_data_array_t *labels = obs_data_array_create();
		for (QLabel *label : root->findChildren<QLabel *>()) {
			obs_data_t *l = obs_data_create();
			set_string(l, "objectName", label->objectName());
			set_string(l, "text", label->text());
			obs_data_set_bool(l, "visible", label->isVisible());
			obs_data_array_push_back(labels, l);
			obs_data_release(l);
		}
		obs_data_set_array(res, "labels", labels);
		obs_data_array_release(labels);

		obs_data_array_t *buttons = obs_data_array_create();
		for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
			obs_data_t *b = obs_data_create();
			set_string(b, "text", plain(button->text()));
			set_string(b, "class", QString::fromLatin1(button->metaObject()->className()));
			obs_data_set_bool(b, "enabled", button->isEnabled());
			obs_data_set_bool(b, "visible", button->isVisible());
			obs_data_set_bool(b, "checked", button->isChecked());
			obs_data_array_push_back(buttons, b);
			obs_data_release(b);
		}
		obs_data_set_array(res, "buttons", buttons);
		obs_data_array_release(buttons);

		obs_data_array_t *rows = obs_data_array_create();
		for (QAbstractItemView *tree : lists_in(root)) {
			for (int i = 0; i < tree->model()->rowCount(); ++i) {
				const QStringList cells = row_texts(tree, i);
				obs_data_t *r = obs_data_create();
				set_string(r, "text", cells.join(QLatin1Char('\t')));
				obs_data_array_push_back(rows, r);
				obs_data_release(r);
			}
		}
		obs_data_set_array(res, "listRows", rows);
		obs_data_array_release(rows);

		set_string(res, "title", root->windowTitle());
		set_string(res, "class", QString::fromLatin1(root->metaObject()->className()));
		obs_data_set_bool(res, "visible", root->isVisible());
	});
}

// Clicks the button with the given text (mnemonic marks ignored) inside the
// root. The click is queued: it runs once the request has returned, so that a
// button that opens a modal dialog does not hold the request.
void req_click(obs_data_t *req, obs_data_t *res, void *)
{
	const QString text = utf8(obs_data_get_string(req, "text"));
	const bool requireVisible = obs_data_get_bool(req, "requireVisible");
	on_ui_thread([&] {
		QString error;
		QWidget *root = request_root(req, &error);
		QAbstractButton *target = nullptr;
		if (root) {
			for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
				if (plain(button->text()) == text)
					target = button;
			}
			if (!target)
				error = QStringLiteral("no button \"%1\"").arg(text);
		}
		obs_data_set_bool(res, "found", target != nullptr);
		if (target) {
			obs_data_set_bool(res, "enabled", target->isEnabled());
			obs_data_set_bool(res, "visible", target->isVisible());
			if (!target->isEnabled())
				error = QStringLiteral("button \"%1\" is disabled").arg(text);
			else if (requireVisible && !target->isVisible())
				error = QStringLiteral("button \"%1\" is not visible").arg(text);
		}
		const bool ok = target && error.isEmpty();
		obs_data_set_bool(res, "clicked", ok);
		set_string(res, "error", error);
		if (ok) {
			QPointer<QAbstractButton> button(target);
			QTimer::singleShot(0, qApp, [button] {
				if (button)
					button->click();
			});
		}
	});
}

// The modal dialog that is open now: its title, class, text boxes and buttons.
void req_modal(obs_data_t *, obs_data_t *res, void *)
{
	on_ui_thread([&] {
		QWidget *modal = QApplication::activeModalWidget();
		obs_data_set_bool(res, "open", modal != nullptr);
		if (!modal)
			return;
		set_string(res, "title", modal->windowTitle());
		set_string(res, "class", QString::fromLatin1(modal->metaObject()->className()));
		obs_data_array_t *edits = obs_data_array_create();
		for (QPlainTextEdit *edit : modal->findChildren<QPlainTextEdit *>()) {
			obs_data_t *e = obs_data_create();
			set_string(e, "text", edit->toPlainText());
			set_string(e, "placeholder", edit->placeholderText());
			obs_data_array_push_back(edits, e);
			obs_data_release(e);
		}
		obs_data_set_array(res, "textEdits", edits);
		obs_data_array_release(edits);
		obs_data_array_t *buttons = obs_data_array_create();
		for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
			obs_data_t *b = obs_data_create();
			set_string(b, "text", plain(button->text()));
			obs_data_array_push_back(buttons, b);
			obs_data_release(b);
		}
		obs_data_set_array(res, "buttons", buttons);
		obs_data_array_release(buttons);
		// The page a dialog of pages (OBS's settings) shows.
		if (auto *pages = modal->findChild<QStackedWidget *>(); pages && pages->currentWidget())
			set_string(res, "page", pages->currentWidget()->objectName());
	});
}

// Ends a request that filled in the modal dialog: finds its button with the
// given text, answers done or the error, and clicks the button from the event
// loop (the click may open a nested one, and the request must answer first).
void answer_and_click(obs_data_t *res, QWidget *modal, const QString &buttonText, QString error)
{
	QAbstractButton *target = nullptr;
	if (modal) {
		for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
			if (plain(button->text()) == buttonText)
				target = button;
		}
	}
	if (modal && error.isEmpty() && !buttonText.isEmpty() && !target)
		error = QStringLiteral("no button \"%1\" in the dialog").arg(buttonText);
	obs_data_set_bool(res, "done", error.isEmpty());
	set_string(res, "error", error);
	if (error.isEmpty() && target) {
		QPointer<QAbstractButton> button(target);
		QTimer::singleShot(0, qApp, [button] {
			if (button)
				button->click();
		});
	}
}

// Types texts into the modal dialog's multi-line text boxes, in their order,
// then clicks its button with the given text (queued, as in "click").
void req_modal_fill(obs_data_t *req, obs_data_t *res, void *)
{
	obs_data_array_t *texts = obs_data_get_array(req, "texts");
	const QString buttonText = utf8(obs_data_get_string(req, "button"));
	on_ui_thread([&] {
		QWidget *modal = QApplication::activeModalWidget();
		QString error;
		if (!modal) {
			error = QStringLiteral("no modal dialog is open");
		} else {
			const QList<QPlainTextEdit *> edits = modal->findChildren<QPlainTextEdit *>();
			const size_t count = texts ? obs_data_array_count(texts) : 0;
			if ((size_t)edits.size() < count)
				error = QStringLiteral("the dialog has %1 text boxes, not %2")
						.arg(edits.size())
						.arg(count);
			for (size_t i = 0; error.isEmpty() && i < count; ++i) {
				obs_data_t *item = obs_data_array_item(texts, i);
				if (!obs_data_get_bool(item, "skip"))
					edits[(int)i]->setPlainText(utf8(obs_data_get_string(item, "text")));
				obs_data_release(item);
			}
		}
		answer_and_click(res, modal, buttonText, error);
	});
	obs_data_array_release(texts);
}

void put_rect(obs_data_t *obj, const QPoint &global, const QSize &size)
{
	obs_data_set_int(obj, "x", global.x());
	obs_data_set_int(obj, "y", global.y());
	obs_data_set_int(obj, "width", size.width());
	obs_data_set_int(obj, "height", size.height());
}

// Where the input widgets of a root (see request_root; "@modal" for the open
// dialog) are on the screen, in global coordinates, with what they show, so
// that the test can click and type into them with real X input. Also the
// root's top-level window (its X window id, geometry and title), the widget
// that has the keyboard focus, and the rows of every list with their
// rectangles. Only looks; changes nothing.
void req_widgets(obs_data_t *req, obs_data_t *res, void *)
{
	on_ui_thread([&] {
		QString error;
		QWidget *root = request_root(req, &error);
		obs_data_set_bool(res, "found", root != nullptr);
		set_string(res, "error", error);
		if (!root)
			return;
		QWidget *top = root->window();
		obs_data_t *win = obs_data_create();
		set_string(win, "title", top->windowTitle());
		set_string(win, "class", QString::fromLatin1(top->metaObject()->className()));
		obs_data_set_int(win, "winId", (long long)top->winId());
		obs_data_set_bool(win, "visible", top->isVisible());
		obs_data_set_bool(win, "active", top->isActiveWindow());
		put_rect(win, top->mapToGlobal(QPoint(0, 0)), top->size());
		obs_data_set_obj(res, "window", win);
		obs_data_release(win);
		set_string(res, "title", root->windowTitle());

		// The Qt class the focus widget is made from (the panel's list is
		// a table view of its own).
		QWidget *focus = QApplication::focusWidget();
		const QMetaObject *focusClass = focus ? focus->metaObject() : nullptr;
		while (focusClass && focusClass->superClass() && qstrncmp(focusClass->className(), "Q", 1) != 0)
			focusClass = focusClass->superClass();
		set_string(res, "focusClass", focusClass ? QString::fromLatin1(focusClass->className()) : QString());

		obs_data_array_t *list = obs_data_array_create();
		obs_data_array_t *rows = obs_data_array_create();
		for (QWidget *w : root->findChildren<QWidget *>()) {
			if (!w->isVisible())
				continue;
			QString kind, text;
			obs_data_t *d = obs_data_create();
			if (auto *b = qobject_cast<QAbstractButton *>(w)) {
				kind = QStringLiteral("button");
				text = plain(b->text());
				obs_data_set_bool(d, "checked", b->isChecked());
			} else if (auto *s = qobject_cast<QSpinBox *>(w)) {
				kind = QStringLiteral("spinBox");
				text = s->text();
				obs_data_set_int(d, "value", s->value());
				set_string(d, "suffix", s->suffix());
			} else if (auto *e = qobject_cast<QLineEdit *>(w)) {
				if (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) ||
				    qobject_cast<QComboBox *>(w->parentWidget())) {
					obs_data_release(d);
					continue; // part of a spin box or combo box
				}
				kind = QStringLiteral("lineEdit");
				text = e->text();
				set_string(d, "placeholder", e->placeholderText());
			} else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
				kind = QStringLiteral("textEdit");
				text = p->toPlainText();
				set_string(d, "placeholder", p->placeholderText());
			} else if (auto *c = qobject_cast<QComboBox *>(w)) {
				kind = QStringLiteral("comboBox");
				text = c->currentText();
			} else if (QAbstractItemView *t = as_list(w)) {
				kind = QStringLiteral("list");
				QWidget *port = t->viewport();
				const QRect portRect = port->rect();
				for (int i = 0; i < t->model()->rowCount(); ++i) {
					const QRect r = row_rect(t, i);
					obs_data_t *row = obs_data_create();
					obs_data_set_int(row, "index", i);
					set_string(row, "text", row_texts(t, i).join(QLatin1Char('\t')));
					obs_data_set_bool(row, "shown", !r.isEmpty() && portRect.contains(r.center()));
					obs_data_set_bool(row, "current",
							  t->currentIndex().isValid() && t->currentIndex().row() == i);
					put_rect(row, port->mapToGlobal(r.topLeft()), r.size());
					obs_data_array_push_back(rows, row);
					obs_data_release(row);
				}
			} else {
				obs_data_release(d);
				continue;
			}
			set_string(d, "kind", kind);
			set_string(d, "class", QString::fromLatin1(w->metaObject()->className()));
			set_string(d, "objectName", w->objectName());
			set_string(d, "text", text);
			obs_data_set_bool(d, "enabled", w->isEnabled());
			obs_data_set_bool(d, "hasFocus", focus && (w == focus || w->isAncestorOf(focus)));
			put_rect(d, w->mapToGlobal(QPoint(0, 0)), w->size());
			obs_data_array_push_back(list, d);
			obs_data_release(d);
		}
		// An open menu's entries, which are actions rather than widgets: the
		// test clicks them where the menu draws them.
		if (auto *menu = qobject_cast<QMenu *>(root)) {
			for (QAction *action : menu->actions()) {
				if (action->isSeparator() || !action->isVisible())
					continue;
				const QRect r = menu->actionGeometry(action);
				obs_data_t *d = obs_data_create();
				set_string(d, "kind", QStringLiteral("menuItem"));
				set_string(d, "class", QStringLiteral("QAction"));
				set_string(d, "objectName", action->objectName());
				set_string(d, "text", plain(action->text()));
				obs_data_set_bool(d, "enabled", action->isEnabled());
				obs_data_set_bool(d, "hasFocus", false);
				put_rect(d, menu->mapToGlobal(r.topLeft()), r.size());
				obs_data_array_push_back(list, d);
				obs_data_release(d);
			}
		}
		obs_data_set_array(res, "widgets", list);
		obs_data_array_release(list);
		obs_data_set_array(res, "rows", rows);
		obs_data_array_release(rows);
	});
}

// Fills in the open modal dialog as a person would and then presses one of
// its buttons (queued, as in "click"): "line" into its one-line text box (the
// first that is not part of a spin box or combo box), "radio" checks the
// answer with that text, "minutes" and "seconds" set its spin boxes in order.
void req_modal_set(obs_data_t *req, obs_data_t *res, void *)
{
	const bool hasLine = obs_data_has_user_value(req, "line");
	const QString line = utf8(obs_data_get_string(req, "line"));
	const QString radio = utf8(obs_data_get_string(req, "radio"));
	const bool hasSpins = obs_data_has_user_value(req, "minutes");
	const int spins[2] = {(int)obs_data_get_int(req, "minutes"), (int)obs_data_get_int(req, "seconds")};
	const QString buttonText = utf8(obs_data_get_string(req, "button"));
	on_ui_thread([&] {
		QWidget *modal = QApplication::activeModalWidget();
		QString error;
		if (!modal) {
			error = QStringLiteral("no modal dialog is open");
		} else {
			if (!radio.isEmpty()) {
				QAbstractButton *answer = nullptr;
				for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
					if (b->isCheckable() && plain(b->text()) == radio)
						answer = b;
				}
				if (answer)
					answer->setChecked(true);
				else
					error = QStringLiteral("no answer \"%1\"").arg(radio);
			}
			if (hasSpins) {
				const QList<QSpinBox *> boxes = modal->findChildren<QSpinBox *>();
				for (int i = 0; i < 2 && i < boxes.size(); ++i)
					boxes[i]->setValue(spins[i]);
			}
			if (hasLine) {
				QLineEdit *edit = nullptr;
				for (QLineEdit *e : modal->findChildren<QLineEdit *>()) {
					if (!edit && e->isVisible() && e->isEnabled() &&
					    !qobject_cast<QAbstractSpinBox *>(e->parentWidget()) &&
					    !qobject_cast<QComboBox *>(e->parentWidget()))
						edit = e;
				}
				if (edit)
					edit->setText(line);
				else
					error = QStringLiteral("no text box");
			}
		}
		answer_and_click(res, modal, buttonText, error);
	});
}

// Gives a docked dock another width (as dragging its edge does) and tells
// where it is then.
void req_resize_dock(obs_data_t *req, obs_data_t *res, void *)
{
	const QString title = utf8(obs_data_get_string(req, "title"));
	const int width = (int)obs_data_get_int(req, "width");
	on_ui_thread([&] {
		QMainWindow *main = main_window();
		QDockWidget *dock = nullptr;
		for (QDockWidget *d : main->findChildren<QDockWidget *>()) {
			if (d->windowTitle() == title)
				dock = d;
		}
		obs_data_set_bool(res, "found", dock != nullptr);
		if (!dock)
			return;
		main->resizeDocks({dock}, {width}, Qt::Horizontal);
		QApplication::processEvents();
		put_geometry(res, dock);
	});
}

// Makes a row of the panel's list (else of the first list) in the root the current one, and shows
// its tooltip of the given column when "tooltip" is set (and tells its text).
void req_select_row(obs_data_t *req, obs_data_t *res, void *)
{
	const int index = (int)obs_data_get_int(req, "index");
	const bool tooltip = obs_data_get_bool(req, "tooltip");
	const int column = (int)obs_data_get_int(req, "column");
	on_ui_thread([&] {
		QString error;
		QWidget *root = request_root(req, &error);
		// The panel's list, else the first list (OBS's main window has
		// tables of its own).
		const QList<QAbstractItemView *> lists = root ? lists_in(root) : QList<QAbstractItemView *>();
		QAbstractItemView *tree = lists.isEmpty() ? nullptr : lists.first();
		for (QAbstractItemView *list : lists) {
			if (list->objectName() == QLatin1String("markers"))
				tree = list;
		}
		const QModelIndex item = tree ? tree->model()->index(index, 0) : QModelIndex();
		obs_data_set_bool(res, "found", item.isValid());
		if (!item.isValid())
			return;
		tree->setCurrentIndex(item);
		tree->scrollTo(item);
		tree->setFocus();
		const QRect r = row_rect(tree, index);
		put_rect(res, tree->viewport()->mapToGlobal(r.topLeft()), r.size());
		if (tooltip) {
			const QModelIndex cellIndex = tree->model()->index(index, column);
			const QRect cell = tree->visualRect(cellIndex);
			const QPoint at = tree->viewport()->mapToGlobal(cell.center());
			const QString tip = cellIndex.data(Qt::ToolTipRole).toString();
			QToolTip::showText(at, tip, tree->viewport(), cell, 60000);
			obs_data_set_string(res, "toolTip", tip.toUtf8().constData());
		}
	});
}

// What the panel's pictures below its list show (the widget's properties:
// captions, reasons, pictures as base64 JPEG), whether it is visible (only
// while a marker is selected), and where.
void req_preview(obs_data_t *req, obs_data_t *res, void *)
{
	on_ui_thread([&] {
		QString error;
		QWidget *root = request_root(req, &error);
		QWidget *preview = root ? root->findChild<QWidget *>(QStringLiteral("picturePreview")) : nullptr;
		obs_data_set_bool(res, "found", preview != nullptr);
		set_string(res, "error", root && !preview ? QStringLiteral("no picturePreview") : error);
		if (!preview)
			return;
		obs_data_set_bool(res, "visible", preview->isVisible());
		for (const char *name : {"captions", "reasons", "pictures"}) {
			obs_data_array_t *list = obs_data_array_create();
			for (const QString &value : preview->property(name).toStringList()) {
				obs_data_t *item = obs_data_create();
				set_string(item, "text", value);
				obs_data_array_push_back(list, item);
				obs_data_release(item);
			}
			obs_data_set_array(res, name, list);
			obs_data_array_release(list);
		}
		put_geometry(res, preview);
	});
}

void put_output(obs_data_t *res, const char *key, obs_output_t *output)
{
	obs_data_t *o = obs_data_create();
	obs_data_set_bool(o, "exists", output != nullptr);
	if (output) {
		obs_data_set_bool(o, "active", obs_output_active(output));
		obs_data_set_bool(o, "paused", obs_output_paused(output));
		obs_data_set_int(o, "totalFrames", obs_output_get_total_frames(output));
		obs_data_set_int(o, "droppedFrames", obs_output_get_frames_dropped(output));
		obs_data_t *settings = obs_output_get_settings(output);
		obs_data_set_string(o, "path", settings ? obs_data_get_string(settings, "path") : "");
		obs_data_set_string(o, "url", settings ? obs_data_get_string(settings, "url") : "");
		obs_data_release(settings);
	}
	obs_data_set_obj(res, key, o);
	obs_data_release(o);
}

// The recording and streaming outputs and their frame counts, read at once on
// the websocket thread (the counter is the one that obs-websocket's
// outputDuration and the plug-in's clock are made from).
void req_outputs(obs_data_t *, obs_data_t *res, void *)
{
	obs_output_t *rec = obs_frontend_get_recording_output();
	obs_output_t *stream = obs_frontend_get_streaming_output();
	put_output(res, "recording", rec);
	put_output(res, "streaming", stream);
	obs_output_release(rec);
	obs_output_release(stream);
	obs_data_set_int(res, "timeNs", (long long)os_gettime_ns());
}

// Records every "file_changed" signal of the recording output with the frame
// count at that moment, as the plug-in sees it.
struct split_event {
	std::string next_file;
	int frames;
};
std::mutex split_mutex;
std::vector<split_event> split_events;
obs_output_t *watched_output = nullptr;

void on_file_changed(void *data, calldata_t *cd)
{
	obs_output_t *output = static_cast<obs_output_t *>(data);
	const char *next = calldata_string(cd, "next_file");
	const int frames = obs_output_get_total_frames(output);
	std::lock_guard<std::mutex> lock(split_mutex);
	split_events.push_back({next ? next : "", frames});
}

// watched_output is only touched by vendor requests (one at a time here) and
// at unload.
void unwatch()
{
	if (watched_output) {
		signal_handler_disconnect(obs_output_get_signal_handler(watched_output), "file_changed",
					  on_file_changed, watched_output);
		obs_output_release(watched_output);
		watched_output = nullptr;
	}
}

void req_watch_split(obs_data_t *, obs_data_t *res, void *)
{
	unwatch();
	{
		std::lock_guard<std::mutex> lock(split_mutex);
		split_events.clear();
	}
	watched_output = obs_frontend_get_recording_output();
	if (watched_output)
		signal_handler_connect(obs_output_get_signal_handler(watched_output), "file_changed", on_file_changed,
				       watched_output);
	obs_data_set_bool(res, "watching", watched_output != nullptr);
}

void req_split_events(obs_data_t *, obs_data_t *res, void *)
{
	std::lock_guard<std::mutex> lock(split_mutex);
	obs_data_array_t *list = obs_data_array_create();
	for (const split_event &e : split_events) {
		obs_data_t *d = obs_data_create();
		obs_data_set_string(d, "nextFile", e.next_file.c_str());
		obs_data_set_int(d, "frames", e.frames);
		obs_data_array_push_back(list, d);
		obs_data_release(d);
	}
	obs_data_set_array(res, "events", list);
	obs_data_array_release(list);
}

// ---- the frame clock: what was on screen when, and where it went in the file

// A source that draws the render loop's frame count (obs_get_total_frames at
// the moment it renders) as blocks that survive lossy compression: the frame
// of the picture is 320x180 split into three rows of eight blocks; rows 0 and
// 1 hold bits 0-7 and 8-15 (white = 1), row 2 is row 0 inverted (a check).
constexpr uint32_t number_width = 320;
constexpr uint32_t number_height = 180;

const char *number_name(void *)
{
	return "Frame number (tallyhook e2e)";
}

void *number_create(obs_data_t *, obs_source_t *source)
{
	return source;
}

void number_destroy(void *) {}

uint32_t number_get_width(void *)
{
	return number_width;
}

uint32_t number_get_height(void *)
{
	return number_height;
}

void number_render(void *, gs_effect_t *)
{
	const uint32_t n = obs_get_total_frames();
	gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
	gs_eparam_t *color = gs_effect_get_param_by_name(solid, "color");
	const uint32_t bw = number_width / 8, bh = number_height / 3;
	for (uint32_t row = 0; row < 3; ++row) {
		for (uint32_t col = 0; col < 8; ++col) {
			bool on = row == 1 ? (n >> (8 + col)) & 1 : (n >> col) & 1;
			if (row == 2)
				on = !on;
			struct vec4 c;
			vec4_set(&c, on ? 1.0f : 0.0f, on ? 1.0f : 0.0f, on ? 1.0f : 0.0f, 1.0f);
			gs_effect_set_vec4(color, &c);
			gs_matrix_push();
			gs_matrix_translate3f(float(col * bw), float(row * bh), 0.0f);
			while (gs_effect_loop(solid, "Solid"))
				gs_draw_sprite(nullptr, 0, bw, bh);
			gs_matrix_pop();
		}
	}
}

// The counters that a press could be timed by, read together.
struct counters {
	uint32_t rendered; // obs_get_total_frames: render loop ticks
	uint32_t video;    // video_output_get_total_frames(obs_get_video())
	uint64_t frame_time;
	int recording;
	int streaming;
	uint64_t ns;
};

counters read_counters()
{
	counters c = {};
	c.rendered = obs_get_total_frames();
	c.video = video_output_get_total_frames(obs_get_video());
	c.frame_time = obs_get_video_frame_time();
	obs_output_t *rec = obs_frontend_get_recording_output();
	obs_output_t *stream = obs_frontend_get_streaming_output();
	c.recording = rec ? obs_output_get_total_frames(rec) : -1;
	c.streaming = stream ? obs_output_get_total_frames(stream) : -1;
	obs_output_release(rec);
	obs_output_release(stream);
	c.ns = os_gettime_ns();
	return c;
}

void put_counters(obs_data_t *res, const char *key, const counters &c)
{
	obs_data_t *o = obs_data_create();
	obs_data_set_int(o, "rendered", c.rendered);
	obs_data_set_int(o, "video", c.video);
	obs_data_set_int(o, "frameTime", (long long)c.frame_time);
	obs_data_set_int(o, "recording", c.recording);
	obs_data_set_int(o, "streaming", c.streaming);
	obs_data_set_int(o, "ns", (long long)c.ns);
	obs_data_set_obj(res, key, o);
	obs_data_release(o);
}

void req_counters(obs_data_t *, obs_data_t *res, void *)
{
	put_counters(res, "now", read_counters());
	obs_output_t *rec = obs_frontend_get_recording_output();
	obs_encoder_t *venc = rec ? obs_output_get_video_encoder(rec) : nullptr;
	obs_data_set_int(res, "pauseOffsetNs", venc ? (long long)obs_encoder_get_pause_offset(venc) : 0);
	obs_output_release(rec);
}

// A hotkey pressed the way obs-websocket's TriggerHotkeyByName does (its
// callback runs here, on this worker thread), between two readings of the
// counters.
void req_press(obs_data_t *req, obs_data_t *res, void *)
{
	struct find {
		const char *name;
		obs_hotkey_id id;
	} wanted = {obs_data_get_string(req, "hotkey"), OBS_INVALID_HOTKEY_ID};
	obs_enum_hotkeys(
		[](void *data, obs_hotkey_id id, obs_hotkey_t *key) {
			auto *w = static_cast<find *>(data);
			if (strcmp(obs_hotkey_get_name(key), w->name) == 0)
				w->id = id;
			return true;
		},
		&wanted);
	obs_data_set_bool(res, "found", wanted.id != OBS_INVALID_HOTKEY_ID);
	if (wanted.id == OBS_INVALID_HOTKEY_ID)
		return;
	put_counters(res, "before", read_counters());
	obs_hotkey_trigger_routed_callback(wanted.id, true);
	put_counters(res, "after", read_counters());
}

// The recording and streaming outputs' signals, each with the counters read
// in the signal's own callback.
struct output_event {
	std::string output;
	std::string signal;
	counters at;
};
std::mutex event_mutex;
std::vector<output_event> output_events;
struct watched_signal {
	obs_output_t *output;
	std::string name;
	std::string signal;
};
std::vector<watched_signal *> watched_signals;

void on_output_signal(void *data, calldata_t *)
{
	const auto *w = static_cast<const watched_signal *>(data);
	const counters c = read_counters();
	std::lock_guard<std::mutex> lock(event_mutex);
	output_events.push_back({w->name, w->signal, c});
}

void unwatch_outputs()
{
	for (watched_signal *w : watched_signals) {
		signal_handler_disconnect(obs_output_get_signal_handler(w->output), w->signal.c_str(), on_output_signal,
					  w);
		obs_output_release(w->output);
		delete w;
	}
	watched_signals.clear();
}

void req_watch_outputs(obs_data_t *, obs_data_t *res, void *)
{
	unwatch_outputs();
	{
		std::lock_guard<std::mutex> lock(event_mutex);
		output_events.clear();
	}
	const std::pair<const char *, obs_output_t *> outputs[] = {{"recording", obs_frontend_get_recording_output()},
								   {"streaming", obs_frontend_get_streaming_output()}};
	for (const auto &o : outputs) {
		if (!o.second)
			continue;
		for (const char *signal : {"activate", "start", "pause", "unpause", "file_changed", "stop"}) {
			auto *w = new watched_signal{obs_output_get_ref(o.second), o.first, signal};
			signal_handler_connect(obs_output_get_signal_handler(o.second), signal, on_output_signal, w);
			watched_signals.push_back(w);
		}
		obs_output_release(o.second);
	}
	obs_data_set_int(res, "watching", (long long)watched_signals.size());
}

void req_output_events(obs_data_t *, obs_data_t *res, void *)
{
	std::lock_guard<std::mutex> lock(event_mutex);
	obs_data_array_t *list = obs_data_array_create();
	for (const output_event &e : output_events) {
		obs_data_t *d = obs_data_create();
		obs_data_set_string(d, "output", e.output.c_str());
		obs_data_set_string(d, "signal", e.signal.c_str());
		put_counters(d, "at", e.at);
		obs_data_array_push_back(list, d);
		obs_data_release(d);
	}
	obs_data_set_array(res, "events", list);
	obs_data_array_release(list);
}

// Our references on the outputs go at OBS's exit, while the frontend still
// holds its own: the last release of a running output waits for it to stop.
void on_frontend_event(enum obs_frontend_event event, void *)
{
	if (event == OBS_FRONTEND_EVENT_EXIT) {
		unwatch();
		unwatch_outputs();
	}
}

// Counts the layout requests and paint events the UI thread hands to widgets
// while it watches ("start": true begins anew; "start": false stops and
// tells): per widget (class and object name) how many of each, the painted
// area in pixels (each paint event's region) and the widget's own area.
class EventSpy : public QObject {
public:
	struct Count {
		int layouts = 0;
		int paints = 0;
		qint64 pixels = 0;
		qint64 area = 0;
	};
	std::map<std::string, Count> counts;

	bool eventFilter(QObject *watched, QEvent *event) override
	{
		const bool layout = event->type() == QEvent::LayoutRequest;
		const bool paint = event->type() == QEvent::Paint;
		if ((layout || paint) && watched->isWidgetType()) {
			std::string name = watched->metaObject()->className();
			if (!watched->objectName().isEmpty())
				name += "#" + watched->objectName().toStdString();
			// A scroll area's viewport by its scroll area.
			const QObject *parent = watched->parent();
			if (watched->objectName().startsWith(QLatin1String("qt_scrollarea")) && parent &&
			    !parent->objectName().isEmpty())
				name = parent->objectName().toStdString() + "/" + watched->objectName().toStdString();
			Count &count = counts[name];
			const auto *widget = static_cast<const QWidget *>(watched);
			count.area = qint64(widget->width()) * widget->height();
			if (layout) {
				++count.layouts;
			} else {
				++count.paints;
				for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
					count.pixels += qint64(r.width()) * r.height();
			}
		}
		return false;
	}
};

EventSpy *event_spy = nullptr;

void req_event_spy(obs_data_t *req, obs_data_t *res, void *)
{
	const bool start = obs_data_get_bool(req, "start");
	on_ui_thread([&] {
		if (!event_spy) {
			event_spy = new EventSpy;
			qApp->installEventFilter(event_spy);
		}
		if (start) {
			event_spy->counts.clear();
			return;
		}
		obs_data_array_t *list = obs_data_array_create();
		for (const auto &entry : event_spy->counts) {
			obs_data_t *d = obs_data_create();
			obs_data_set_string(d, "widget", entry.first.c_str());
			obs_data_set_int(d, "layouts", entry.second.layouts);
			obs_data_set_int(d, "paints", entry.second.paints);
			obs_data_set_int(d, "pixels", entry.second.pixels);
			obs_data_set_int(d, "area", entry.second.area);
			obs_data_array_push_back(list, d);
			obs_data_release(d);
		}
		obs_data_set_array(res, "widgets", list);
		obs_data_array_release(list);
		qApp->removeEventFilter(event_spy);
		delete event_spy;
		event_spy = nullptr;
	});
}

} // namespace

bool obs_module_load(void)
{
	obs_frontend_add_event_callback(on_frontend_event, nullptr);
	struct obs_source_info number = {};
	number.id = "tallyhook_e2e_frame_number";
	number.type = OBS_SOURCE_TYPE_INPUT;
	number.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
	number.get_name = number_name;
	number.create = number_create;
	number.destroy = number_destroy;
	number.get_width = number_get_width;
	number.get_height = number_get_height;
	number.video_render = number_render;
	obs_register_source(&number);
	return true;
}

void obs_module_unload(void)
{
	obs_frontend_remove_event_callback(on_frontend_event, nullptr);
	unwatch();
	unwatch_outputs();
}

void obs_module_post_load(void)
{
	proc_handler_t *global = obs_get_proc_handler();
	calldata_t cd = {};
	if (global && proc_handler_call(global, "obs_websocket_api_get_ph", &cd))
		websocket_ph = static_cast<proc_handler_t *>(calldata_ptr(&cd, "ph"));
	calldata_free(&cd);
	if (!websocket_ph) {
		blog(LOG_WARNING, "[tallyhook-e2e-probe] obs-websocket not found");
		return;
	}
	calldata_t reg = {};
	calldata_set_string(&reg, "name", "tallyhook-e2e");
	proc_handler_call(websocket_ph, "vendor_register", &reg);
	vendor = calldata_ptr(&reg, "vendor");
	calldata_free(&reg);
	if (!vendor) {
		blog(LOG_WARNING, "[tallyhook-e2e-probe] could not register the vendor");
		return;
	}
	bool ok = register_request("ui_sync", req_ui_sync) && register_request("docks", req_docks) &&
		  register_request("show_dock", req_show_dock) && register_request("labels", req_labels) &&
		  register_request("click", req_click) && register_request("modal", req_modal) &&
		  register_request("modal_fill", req_modal_fill) && register_request("outputs", req_outputs) &&
		  register_request("widgets", req_widgets) && register_request("watch_split", req_watch_split) &&
		  register_request("split_events", req_split_events) && register_request("modal_set", req_modal_set) &&
		  register_request("resize_dock", req_resize_dock) && register_request("select_row", req_select_row) &&
		  register_request("preview", req_preview) && register_request("hotkeys", req_hotkeys) &&
		  register_request("counters", req_counters) && register_request("press", req_press) &&
		  register_request("watch_outputs", req_watch_outputs) &&
		  register_request("output_events", req_output_events) && register_request("event_spy", req_event_spy);
	blog(ok ? LOG_INFO : LOG_WARNING, "[tallyhook-e2e-probe] vendor requests %s",
	     ok ? "ready" : "could not all be registered");
}
