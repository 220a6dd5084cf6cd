#include "dialogs/fit-to-contents.hpp"

#include <QEvent>
#include <QLayout>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace tallyhook {

namespace {

void growToWrappedLines(QWidget *dialog)
{
	QLayout *layout = dialog->layout();
	if (!layout || !layout->hasHeightForWidth())
		return;
	const int needed = layout->totalHeightForWidth(dialog->width());
	if (needed > dialog->height())
		dialog->resize(dialog->width(), needed);
}

class RefitOnShow : public QObject {
public:
	explicit RefitOnShow(QWidget *dialog) : QObject(dialog) {}

protected:
	bool eventFilter(QObject *watched, QEvent *event) override
	{
		if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
			growToWrappedLines(static_cast<QWidget *>(watched));
		return QObject::eventFilter(watched, event);
	}
};

} // namespace

void fitToContents(QWidget *dialog)
{
	dialog->ensurePolished();
	dialog->adjustSize();
	growToWrappedLines(dialog);
	const char *const watched = "tallyhookRefitOnShow";
	if (!dialog->property(watched).toBool()) {
		dialog->setProperty(watched, true);
		dialog->installEventFilter(new RefitOnShow(dialog));
	}
}

} // namespace tallyhook
