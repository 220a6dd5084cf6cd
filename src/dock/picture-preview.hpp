#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace tallyhook {

// One time of the marker shown: its picture (JPEG) with its caption, or why
// it has none; neither while the picture is being made.
struct PreviewPicture {
	QString caption;
	QByteArray jpeg;
	QString reason;
	bool operator==(const PreviewPicture &other) const
	{
		return caption == other.caption && jpeg == other.jpeg && reason == other.reason;
	}
};

// The pictures of the selected marker, in a place of the panel whose height
// never changes with what it shows: a new marker or picture only paints it
// again, and never lays out the panel (nor, through the dock, OBS's main
// window). Where the panel is low, it gives its height to the list; while
// no marker is selected, the panel hides it and the list has its room. The first time (START,
// or a mark's time) on the left, a clip's END beside it; a reason that both
// times share, or a mark's, is told across both places. Its texts and pictures are
// properties, which the e2e probe reads.
class PicturePreview : public QWidget {
	Q_OBJECT
	Q_PROPERTY(QStringList captions READ captions)
	Q_PROPERTY(QStringList reasons READ reasons)
	Q_PROPERTY(QStringList pictures READ pictures)

public:
	explicit PicturePreview(QWidget *parent = nullptr);

	// The times of the marker; none when no marker is selected.
	void showTimes(const std::vector<PreviewPicture> &times);

	// In the order of the times.
	QStringList captions() const;
	// The reasons told, each once.
	QStringList reasons() const;
	// The pictures shown, as base64 JPEG.
	QStringList pictures() const;

	QSize sizeHint() const override;
	QSize minimumSizeHint() const override;

protected:
	void paintEvent(QPaintEvent *event) override;
	void changeEvent(QEvent *event) override;

private:
	int captionHeight() const;

	struct Shown {
		PreviewPicture time;
		QImage image;
	};
	std::vector<Shown> shown;
};

} // namespace tallyhook
