#pragma once

#include "model/marker.hpp"

#include <QDialog>
#include <QString>

class QComboBox;
class QWidget;

namespace tallyhook {

class PictureLoader;
class PointEditor;

// Corrects one marker, or asks to delete it. Works on a copy; the caller applies the result.
class EditDialog : public QDialog {
	Q_OBJECT

public:
	EditDialog(QWidget *parent, const Marker &marker, const QString &label);
	~EditDialog() override;

	Marker result() const;
	bool deleteRequested() const;
	// Each time shows its picture of `recording`, and follows its edits.
	void showPictures(PictureLoader &loader, const QString &recording);

	void accept() override;

private:
	void updateType();
	void confirmDelete(const QString &label);
	void warn(const QString &problem);

	Marker initial;
	Marker edited;
	bool deleteChosen = false;
	QComboBox *typeCombo = nullptr;
	PointEditor *startEditor = nullptr;
	PointEditor *endEditor = nullptr;
};

} // namespace tallyhook
