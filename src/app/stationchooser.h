#pragma once
// "Where are you?": the station chooser that opens over the window at the
// first start and on a click on the station name of the globe or sky. Type
// to find a station, or enter coordinates, or use the desktop's location
// service. The chooser only reports the choice; the station feature
// applies it.

#include <QDialog>

#include "sites/stations.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmora {

class StationChooser : public QDialog {
    Q_OBJECT
public:
    StationChooser(const TStation& stations, int preselected, bool locationAvailable, QWidget* parent = nullptr);

    QLineEdit* Search() const { return search_; }
    QListWidget* List() const { return list_; }
    // The station index of the highlighted row, or -1.
    int Highlighted() const;

signals:
    void stationChosen(int index);
    void coordinatesChosen(double latitude, double longitude);
    void myLocationChosen();

private:
    void Filter(const QString& text);
    void ChooseHighlighted();
    void ChooseCoordinates();

    const TStation& stations_;
    QLineEdit* search_;
    QListWidget* list_;
    QLineEdit* latitude_;
    QLineEdit* longitude_;
    QLabel* error_;
    QPushButton* choose_;
};

// The built-in station nearest to the main city of this computer's time
// zone (from the system's zone table), or -1 when that is not known.
int StationForSystemZone(const TStation& stations);

}  // namespace velmora
