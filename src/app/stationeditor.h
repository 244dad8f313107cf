#pragma once
// The "Station" section of the settings page: the station drop-down, the
// inline name editor, the latitude, longitude and altitude boxes and the
// delete, add and save buttons. The editor works on a station list it is
// given (it owns no state of its own beyond its controls) and reports what
// happens through signals; the rules live in sites/stations.h.

#include <QString>
#include <QWidget>

#include "sites/settingsfiles.h"
#include "sites/stations.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace velmora {

class StationEditor : public QWidget {
    Q_OBJECT
public:
    explicit StationEditor(TStation& stations, QWidget* parent = nullptr);

    // The current item index of ComboBoxSite (-1 when the list is empty).
    int CurrentIndex() const;
    // Refills the drop-down from the list (after reading the station file
    // or replacing the list) and selects itemIndex, applying it.
    void ReloadFromList(int itemIndex);
    // Selects an item; a change of item applies the station with the flight
    // home, selecting the current item again applies it once more.
    void SelectItem(int itemIndex);

    // Handlers, named after their controls and events.
    void ComboSiteBoxChange(QObject* sender);
    void ComboBoxSiteDblClick();
    void Edit10KeyDown(int key);
    void NumberBox1KeyDown(int key);
    void NumberBox2KeyDown(int key);
    void NumberBox3KeyDown(int key);
    void AddSiteClick();
    void DeleteSiteClick();
    void ModifySiteClick(QObject* sender);
    void UpdateSiteNames();
    void RebuildSiteItems();
    // Takes what is typed but not yet stored (an open name editor, boxes
    // whose text differs from the station) into the list and applies the
    // station when it changed. False, with the reason on the message line,
    // when an edit is refused; nothing is applied then.
    bool CommitEdits();

    QComboBox* ComboBoxSite = nullptr;
    QLineEdit* Edit10 = nullptr;      // inline name editor, hidden
    QLineEdit* NumberBox1 = nullptr;  // latitude
    QLineEdit* NumberBox2 = nullptr;  // longitude
    QLineEdit* NumberBox3 = nullptr;  // altitude
    QToolButton* Image37 = nullptr;   // delete
    QToolButton* Image38 = nullptr;   // add
    QToolButton* Image27 = nullptr;   // save
    QToolButton* RenameButton = nullptr;
    QLabel* StationHeader = nullptr;  // "Station"
    QLabel* NameLabel = nullptr;      // "Name"

signals:
    // A station became current. flyHome: the drop-down itself changed, so
    // the globe flies to the station (GoHome1 / GotoButtonClick).
    void stationApplied(const velmora::Station_rec& station, bool flyHome);
    // A text for the settings page's message line (Label11); each one
    // restarts the five-tick expiry.
    void messageChanged(const QString& text);
    // The save button: the application writes the settings folder
    // (SaveButtonClick of sites/settingsfiles.h) and shows its message.
    void saveRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StationFields Fields() const;
    void ShowMessage(const std::string& text);
    void CloseNameEditor();
    void ApplyCurrent(bool flyHome);

    TStation& stations_;
};

// The four built-in default files from the application resources
// (":/defaults/VLMRINID", ":/defaults/VLMRLOCA", ":/defaults/VLMRFCST",
// ":/defaults/VLMRCAM"), for ReadSettings of sites/settingsfiles.h. The
// resource file resources/defaults/defaults.qrc must be built into the
// executable.
DefaultFiles LoadBuiltInDefaults();

}  // namespace velmora
