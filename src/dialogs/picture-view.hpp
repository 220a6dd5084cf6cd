#pragma once

#include <QLabel>
#include <QString>

namespace tallyhook {

class PictureLoader;

// The picture of one time of the recording, or why there is none. It asks
// the loader and never waits: until the picture is made the place stays
// empty, and it appears when the loader has it.
class PictureView : public QLabel {
	Q_OBJECT

public:
	PictureView(PictureLoader &loader, const QString &recording, QWidget *parent);

	void showTime(bool known, qint64 ms);
	// The time shown; -1 when it is unknown.
	qint64 shownMs() const { return known ? ms : -1; }

private:
	void refresh();

	PictureLoader &pictures;
	const QString recording;
	bool asked = false;
	bool known = false;
	qint64 ms = 0;
};

} // namespace tallyhook
