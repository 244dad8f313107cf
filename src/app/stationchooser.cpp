/*
 * Fills a dialog with the stations that match a search text and reports the user's choice through
 * one of three signals. The search text runs through Filter, which rebuilds the list and stores
 * each station's index in its row; Highlighted reads that index back. The list and the two
 * coordinate boxes each have their own way to a signal, and each way closes the dialog with
 * accept(). Nothing here changes the station list, so the receiver of the signal has to apply the
 * choice. The free function at the end proposes a station from the system's time zone.
 */
#include "app/stationchooser.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <cmath>

#include "common/appformat.h"
#include "sites/stationfinder.h"

namespace velmora {

namespace {

// The sign goes into the hemisphere letter and the number is shown without it: -33.87 becomes
// 33.87° S. Zero counts as N and E.
QString Place(const Station_rec& s) {
    const double lat = static_cast<double>(s.latitude), lon = static_cast<double>(s.Longitude);
    return QString("%1   %2\u00b0 %3, %4\u00b0 %5")
        .arg(QString::fromStdString(s.Name))
        .arg(std::fabs(lat), 0, 'f', 2)
        .arg(lat < 0 ? "S" : "N")
        .arg(std::fabs(lon), 0, 'f', 2)
        .arg(lon < 0 ? "W" : "E");
}

}  // namespace

// All connections are made before the list is first filled. Without a location service the "Use my
// location" button stays visible but disabled, and its tooltip gives the reason.
StationChooser::StationChooser(const TStation& stations, int preselected, bool locationAvailable, QWidget* parent)
    : QDialog(parent), stations_(stations) {
    setObjectName("StationChooser");
    setWindowTitle("Where are you?");
    auto* l = new QVBoxLayout(this);
    auto* intro = new QLabel(
        "Choose the place you watch from: Velmora answers for it. You can change it later with a click on "
        "the station name on the globe or the sky.");
    intro->setWordWrap(true);
    l->addWidget(intro);

    search_ = new QLineEdit;
    search_->setObjectName("StationSearch");
    search_->setPlaceholderText("Type a place name\u2026");
    search_->setClearButtonEnabled(true);
    l->addWidget(search_);
    list_ = new QListWidget;
    list_->setObjectName("StationList");
    list_->setMinimumHeight(160);
    l->addWidget(list_, 1);

    auto* coords = new QGridLayout;
    coords->addWidget(new QLabel("Or coordinates:"), 0, 0);
    latitude_ = new QLineEdit;
    latitude_->setObjectName("ChooserLatitude");
    latitude_->setPlaceholderText("latitude, e.g. 69.65");
    latitude_->setToolTip("-90 ... 90 degrees, north positive");
    longitude_ = new QLineEdit;
    longitude_->setObjectName("ChooserLongitude");
    longitude_->setPlaceholderText("longitude, e.g. 18.96");
    longitude_->setToolTip("-180 ... 180 degrees, east positive");
    auto* useCoords = new QPushButton("Use these coordinates");
    useCoords->setObjectName("UseCoordinates");
    useCoords->setAutoDefault(false);
    coords->addWidget(latitude_, 0, 1);
    coords->addWidget(longitude_, 0, 2);
    coords->addWidget(useCoords, 0, 3);
    l->addLayout(coords);
    error_ = new QLabel;
    error_->setObjectName("ChooserError");
    error_->setStyleSheet("color: #ff6b6b;");
    error_->hide();
    l->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    auto* mine = new QPushButton("Use my location");
    mine->setObjectName("UseMyLocation");
    mine->setAutoDefault(false);
    mine->setEnabled(locationAvailable);
    mine->setToolTip(locationAvailable ? "Ask the desktop's location service where this computer is"
                                       : "No location service is available on this desktop");
    auto* cancel = new QPushButton("Later");
    cancel->setObjectName("ChooserLater");
    cancel->setAutoDefault(false);
    cancel->setToolTip("Keep the current station for now");
    choose_ = new QPushButton("Choose");
    choose_->setObjectName("ChooseStation");
    // Return is taken by the box it is typed in (search: the highlighted
    // station; coordinates: those), not by a default button.
    choose_->setAutoDefault(false);
    buttons->addWidget(mine);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(choose_);
    l->addLayout(buttons);

    connect(search_, &QLineEdit::textChanged, this, &StationChooser::Filter);
    connect(search_, &QLineEdit::returnPressed, this, &StationChooser::ChooseHighlighted);
    connect(list_, &QListWidget::itemActivated, this, [this] { ChooseHighlighted(); });
    connect(choose_, &QPushButton::clicked, this, &StationChooser::ChooseHighlighted);
    connect(useCoords, &QPushButton::clicked, this, &StationChooser::ChooseCoordinates);
    connect(latitude_, &QLineEdit::returnPressed, this, &StationChooser::ChooseCoordinates);
    connect(longitude_, &QLineEdit::returnPressed, this, &StationChooser::ChooseCoordinates);
    // The signal goes out before accept(), so a directly connected receiver runs while the dialog
    // is still open. The other two choices keep the same order.
    connect(mine, &QPushButton::clicked, this, [this] {
        emit myLocationChosen();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Filter selects the first row, and the preselected station then replaces it if it is listed.
    // The comparison uses the stored station index, not the row number, because skipped stations
    // make the two differ. With -1 or a protected station as preselected, the first row stays.
    Filter({});
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->data(Qt::UserRole).toInt() == preselected) list_->setCurrentRow(row);
    search_->setFocus();
    resize(520, 420);
}

// Gives an index into the station list, not a row number. It is -1 when no row is current, for
// example after a search without matches.
int StationChooser::Highlighted() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// The highlighted station is read before clear() drops it. If it still matches the new text it
// stays highlighted, otherwise the first match takes over, so Return in the search box has a
// target as long as the list is not empty.
void StationChooser::Filter(const QString& text) {
    const int keep = Highlighted();
    list_->clear();
    for (int i : FindStations(stations_, text.trimmed().toStdString())) {
        // "My Location" and the magnetic poles are not places to watch from.
        if (IsProtectedStation(i)) continue;
        // Passing list_ as the parent also appends the item to the list.
        auto* item = new QListWidgetItem(Place(stations_[static_cast<std::size_t>(i)]), list_);
        item->setData(Qt::UserRole, i);
        if (i == keep) list_->setCurrentItem(item);
    }
    if (!list_->currentItem() && list_->count() > 0) list_->setCurrentRow(0);
    choose_->setEnabled(list_->count() > 0);
}

// Return in the search box gets here even when nothing matches, where the Choose button is
// disabled. The dialog then simply stays open.
void StationChooser::ChooseHighlighted() {
    const int index = Highlighted();
    if (index < 0) return;
    emit stationChosen(index);
    accept();
}

// Checks the typed coordinates by the same rules as a full station, which is why a name and an
// altitude of "0" are filled in. A refusal is shown under the boxes and leaves the dialog open for
// correction.
void StationChooser::ChooseCoordinates() {
    StationFields f;
    f.Name = "My Location";
    f.LatitudeText = latitude_->text().trimmed().toStdString();
    f.LongitudeText = longitude_->text().trimmed().toStdString();
    f.AltitudeText = "0";
    const std::string refusal = StationError(ValidateStation(f));
    if (!refusal.empty()) {
        error_->setText(QString::fromStdString(refusal));
        error_->show();
        return;
    }
    // Parsing follows the check above, so both texts have been accepted by now.
    long double lat = 0, lon = 0;
    AppFormat::TryParseFloat(f.LatitudeText, lat);
    AppFormat::TryParseFloat(f.LongitudeText, lon);
    emit coordinatesChosen(static_cast<double>(lat), static_cast<double>(lon));
    accept();
}

// Tries the two zone tables in order. A table that cannot be opened, or that does not list the
// zone, leads on to the next one; after both the result is -1, and the caller has to choose a
// station by other means.
int StationForSystemZone(const TStation& stations) {
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    for (const char* table : {"/usr/share/zoneinfo/zone1970.tab", "/usr/share/zoneinfo/zone.tab"}) {
        QFile f(table);
        if (!f.open(QIODevice::ReadOnly)) continue;
        // Reads at most 1 MiB (1 << 20 bytes). The string views below point into text and zone, so
        // both must outlive the call.
        const QByteArray text = f.read(1 << 20);
        const auto at = ZoneCoordinates(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                        std::string_view(zone.constData(), static_cast<std::size_t>(zone.size())));
        if (at) return NearestStation(stations, at->first, at->second);
    }
    return -1;
}

}  // namespace velmora
