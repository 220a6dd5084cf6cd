/*
 * Shows the picture of one time in a label, or words saying why there is none. showTime() keeps
 * the time and refresh() puts the loader's present answer on the label; after a pending one, the
 * loader's pictureReady signal makes refresh() ask again.
 */
#include "dialogs/picture-view.hpp"

#include "host/module-text.hpp"
#include "pictures/picture-loader.hpp"
#include "pictures/picture-words.hpp"

#include <QImage>
#include <QPixmap>

namespace tallyhook {

PictureView::PictureView(PictureLoader &loader, const QString &path, QWidget *parent)
	: QLabel(parent), pictures(loader), recording(path)
{
	setObjectName(QStringLiteral("picture"));
	setWordWrap(true);
	// Room for a picture of 16:9 from the start: the dialog does not jump
	// when it comes.
	setMinimumSize(pictureWidth, pictureWidth * 9 / 16);
	setAlignment(Qt::AlignLeft | Qt::AlignTop);
	connect(&loader, &PictureLoader::pictureReady, this, [this](const QString &readyRecording, qint64 readyMs) {
		// The user may have moved on to another time since asking: a picture that arrives for the
		// earlier one is ignored.
		if (known && readyMs == ms && readyRecording == recording)
			refresh();
	});
}

void PictureView::showTime(bool isKnown, qint64 atMs)
{
	// `asked` lets the first call through even when it equals the initial values, as an unknown
	// time at 0 does.
	if (asked && isKnown == known && atMs == ms)
		return;
	asked = true;
	known = isKnown;
	ms = atMs;
	refresh();
}

void PictureView::refresh()
{
	const WordLookup words = [](const char *key) {
		// Within a QLabel a bare text() is the label's own, as used for the accessible name below.
		return tallyhook::text(key);
	};
	if (!known) {
		setPixmap(QPixmap());
		setText(pictureFailureWords({PictureFailureKind::TimeUnknown, QString()}, recording, words));
		setAccessibleName(text());
		return;
	}
	const PictureAnswer answer = pictures.picture(recording, ms);
	switch (answer.state) {
	case PictureState::Ready: {
		const QImage image = QImage::fromData(answer.picture.jpeg, "JPEG");
		setText(QString());
		setPixmap(QPixmap::fromImage(image));
		setAccessibleName(QString());
		break;
	}
	case PictureState::Pending:
		setPixmap(QPixmap());
		setText(QString());
		break;
	case PictureState::Failed:
		setPixmap(QPixmap());
		setText(pictureFailureWords(answer.failure, recording, words));
		setAccessibleName(text());
		break;
	}
}

} // namespace tallyhook
