#pragma once

#include "model/marker.hpp"

#include <QGroupBox>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tallyhook {

class PictureLoader;
class PictureView;

// Edits one TimePoint: its quality, its HH:MM:SS time with step buttons, and its note.
class PointEditor : public QGroupBox {
	Q_OBJECT

public:
	PointEditor(const QString &title, QWidget *parent);
	~PointEditor() override;

	void setPoint(const TimePoint &point);
	void setStillOpen(const QString &hint);
	// On an invalid time: returns false, leaves out alone and fills error.
	bool readPoint(TimePoint &out, QString &error) const;
	// Shows the picture of the time being edited, following its changes.
	void showPictures(PictureLoader &loader, const QString &recording);

private:
	TimeQuality currentQuality() const;
	void updateEnabled();
	void adjustTime(int stepSeconds);
	void updatePicture();

	QComboBox *qualityCombo = nullptr;
	QLineEdit *timeEdit = nullptr;
	QList<QPushButton *> stepButtons;
	QLineEdit *noteEdit = nullptr;
	QLabel *infoLabel = nullptr;
	QLabel *openLabel = nullptr;
	PictureView *picture = nullptr;
	TimePoint loaded;
	bool stillOpen = false;
};

} // namespace tallyhook
