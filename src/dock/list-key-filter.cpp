#include "dock/list-key-filter.hpp"

#include <QEvent>
#include <QKeyEvent>

#include <utility>

namespace tallyhook {

namespace {

enum class ListKey { None, Edit, Remove };

ListKey listKey(const QEvent *event)
{
	const auto *key = static_cast<const QKeyEvent *>(event);
	// Only the plain keys: Shift+Delete or Ctrl+Enter stay with whoever wants them.
	if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
		return ListKey::None;
	switch (key->key()) {
	case Qt::Key_Return:
	case Qt::Key_Enter:
		return ListKey::Edit;
	case Qt::Key_Delete:
		return ListKey::Remove;
	default:
		return ListKey::None;
	}
}

} // namespace

ListKeyFilter::ListKeyFilter(QObject *parent, std::function<void()> edit, std::function<void()> remove,
			     std::function<void()> lookChanged)
	: QObject(parent), edit(std::move(edit)), remove(std::move(remove)), lookChanged(std::move(lookChanged))
{
}

bool ListKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
	switch (event->type()) {
	case QEvent::ShortcutOverride:
		// Claim the key, so that it arrives as a key press here rather
		// than as a shortcut of the main window (OBS deletes sources on Delete).
		if (listKey(event) != ListKey::None) {
			event->accept();
			return true;
		}
		break;
	case QEvent::KeyPress: {
		const ListKey key = listKey(event);
		if (key == ListKey::Edit) {
			edit();
			return true;
		}
		if (key == ListKey::Remove) {
			remove();
			return true;
		}
		break;
	}
	case QEvent::PaletteChange:
	case QEvent::StyleChange:
	case QEvent::FontChange:
		lookChanged();
		break;
	default:
		break;
	}
	return QObject::eventFilter(watched, event);
}

} // namespace tallyhook
