#include "dock/picture-preview.hpp"
#include "pictures/picture.hpp"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace tallyhook {

namespace {

// A picture's place is as high as a 16:9 picture of the cache's width.
constexpr int pictureHeight = pictureWidth * 9 / 16;
constexpr int gap = 6;

// Text wrapped into `rect`, its last line that fits ending in an ellipsis
// when the rest does not (the widget's tooltip has it whole).
void drawWrapped(QPainter &painter, const QRect &rect, const QString &text)
{
	const QFontMetrics metrics = painter.fontMetrics();
	const int lineHeight = metrics.lineSpacing();
	const int room = std::max(1, rect.height() / lineHeight);
	QTextLayout layout(text, painter.font());
	QTextOption option;
	option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
	layout.setTextOption(option);
	QStringList lines;
	layout.beginLayout();
	for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
		line.setLineWidth(rect.width());
		if (lines.size() == room - 1) {
			lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, rect.width());
			break;
		}
		lines << text.mid(line.textStart(), line.textLength()).trimmed();
	}
	layout.endLayout();
	for (int i = 0; i < lines.size(); ++i)
		painter.drawText(QRect(rect.left(), rect.top() + i * lineHeight, rect.width(), lineHeight),
				 Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
}

} // namespace

PicturePreview::PicturePreview(QWidget *parent) : QWidget(parent)
{
	// It takes the width the panel has and asks for none; it is as high as
	// a picture where the panel has room, and gives way to the list where
	// it has not: the panel is no higher at its lowest for it.
	setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
}

void PicturePreview::showTimes(const std::vector<PreviewPicture> &times)
{
	const bool same = times.size() == shown.size() &&
			  std::equal(times.begin(), times.end(), shown.begin(),
				     [](const PreviewPicture &time, const Shown &was) { return time == was.time; });
	if (same)
		return;
	shown.clear();
	for (const PreviewPicture &time : times)
		shown.push_back({time, time.jpeg.isEmpty() ? QImage() : QImage::fromData(time.jpeg, "JPEG")});
	const QStringList told = reasons();
	setToolTip(told.join(QLatin1Char('\n')));
	setAccessibleDescription((captions() + told).join(QLatin1Char('\n')));
	update();
}

QStringList PicturePreview::captions() const
{
	QStringList all;
	for (const Shown &place : shown)
		all << place.time.caption;
	return all;
}

QStringList PicturePreview::reasons() const
{
	QStringList all;
	for (const Shown &place : shown) {
		if (!place.time.reason.isEmpty() && !all.contains(place.time.reason))
			all << place.time.reason;
	}
	return all;
}

QStringList PicturePreview::pictures() const
{
	QStringList all;
	for (const Shown &place : shown) {
		if (!place.time.jpeg.isEmpty())
			all << QString::fromLatin1(place.time.jpeg.toBase64());
	}
	return all;
}

QSize PicturePreview::sizeHint() const
{
	const QMargins margins = contentsMargins();
	return QSize(2 * pictureWidth + gap,
		     std::max(pictureHeight, 3 * captionHeight()) + margins.top() + margins.bottom());
}

QSize PicturePreview::minimumSizeHint() const
{
	return QSize(0, 0);
}

int PicturePreview::captionHeight() const
{
	return fontMetrics().height() + 2;
}

void PicturePreview::changeEvent(QEvent *event)
{
	if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
		updateGeometry();
	QWidget::changeEvent(event);
}

void PicturePreview::paintEvent(QPaintEvent *)
{
	QPainter painter(this);
	painter.setRenderHint(QPainter::SmoothPixmapTransform);
	const QRect area = contentsRect();
	painter.setClipRect(area);
	const QColor textColour = palette().color(QPalette::WindowText);
	if (shown.empty())
		return;
	const int placeWidth = std::max(1, (area.width() - gap) / 2);
	// Above the captions of the times without a picture.
	const int textHeight = area.height() - captionHeight();
	// One time, or two without a picture for the same reason: the reason
	// takes the whole width.
	const bool sharedReason =
		shown[0].image.isNull() && !shown[0].time.reason.isEmpty() &&
		(shown.size() == 1 || (shown[1].image.isNull() && shown[0].time.reason == shown[1].time.reason));
	painter.setPen(textColour);
	if (sharedReason)
		drawWrapped(painter, QRect(area.left(), area.top(), area.width(), textHeight), shown[0].time.reason);
	for (size_t i = 0; i < shown.size() && i < 2; ++i) {
		const Shown &place = shown[i];
		const int left = area.left() + int(i) * (placeWidth + gap);
		const QRect placeRect(left, area.top(), placeWidth, area.height());
		if (place.image.isNull()) {
			if (!sharedReason && !place.time.reason.isEmpty())
				drawWrapped(painter, QRect(left, area.top(), placeWidth, textHeight),
					    place.time.reason);
			const QRect captionRect(left, placeRect.bottom() + 1 - captionHeight(), placeWidth,
						captionHeight());
			painter.setPen(textColour);
			painter.drawText(
				captionRect, Qt::AlignLeft | Qt::AlignVCenter,
				painter.fontMetrics().elidedText(place.time.caption, Qt::ElideRight, placeWidth));
			continue;
		}
		// The picture at its own size, or smaller to fit; its caption on a
		// dark band across its lower edge, as a video's time is shown.
		QSize size = place.image.size();
		if (size.width() > placeRect.width() || size.height() > placeRect.height())
			size.scale(placeRect.size(), Qt::KeepAspectRatio);
		const QRect pictureRect(placeRect.topLeft(), size);
		painter.drawImage(pictureRect, place.image);
		const int band = std::min(captionHeight(), pictureRect.height());
		const QRect bandRect(pictureRect.left(), pictureRect.bottom() + 1 - band, pictureRect.width(), band);
		painter.fillRect(bandRect, QColor(0, 0, 0, 160));
		painter.setPen(Qt::white);
		painter.drawText(
			bandRect.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
			painter.fontMetrics().elidedText(place.time.caption, Qt::ElideRight, bandRect.width() - 6));
	}
}

} // namespace tallyhook
