/*
 * Keeps the controls of the station section and the station list in step. User input reaches the
 * list through CommitEdits, AddSiteClick or DeleteSiteClick, where the station rules accept or
 * refuse it; ApplyCurrent then copies the current station back into the controls and emits
 * stationApplied. Row n of the drop-down stands for the station with Index n + 1, so the rows are
 * rebuilt after stations are added or removed. Signals of the drop-down are blocked while its rows
 * are rewritten, because a change of its current index applies a station. While the name editor is
 * open, such changes are ignored.
 */
#include "app/stationeditor.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/appformat.h"

namespace velmora {

namespace {

QToolButton* MakeButton(const char* objectName, const QString& text, const QString& tip,
                        QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

QLineEdit* MakeBox(const char* objectName, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Filling the drop-down at the end emits nothing, so no station is applied during construction.
// The owner does that afterwards with ReloadFromList or SelectItem, once its own connections
// exist.
StationEditor::StationEditor(TStation& stations, QWidget* parent)
    : QWidget(parent), stations_(stations) {
    setObjectName("StationEditor");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    StationHeader = new QLabel(tr("Station"), this);
    StationHeader->setObjectName("StationHeader");
    Image37 = MakeButton("Image37", QStringLiteral("\u2212"), tr("Delete station"), this);
    Image38 = MakeButton("Image38", QStringLiteral("+"), tr("Add station"), this);
    Image27 = MakeButton("Image27", tr("Save"), tr("Save settings"), this);
    RenameButton = MakeButton("RenameStation", QStringLiteral("\u270E"),
                              tr("Rename station (or double-click its name)"), this);
    header->addWidget(StationHeader, 1);
    header->addWidget(RenameButton);
    header->addWidget(Image37);
    header->addWidget(Image38);
    header->addWidget(Image27);
    outer->addLayout(header);

    auto* grid = new QGridLayout;
    NameLabel = new QLabel(tr("Name"), this);
    NameLabel->setObjectName("NameLabel");
    ComboBoxSite = new QComboBox(this);
    ComboBoxSite->setObjectName("ComboBoxSite");
    Edit10 = new QLineEdit(this);
    Edit10->setObjectName("Edit10");
    Edit10->hide();
    NumberBox1 = MakeBox("NumberBox1", this);
    NumberBox2 = MakeBox("NumberBox2", this);
    NumberBox3 = MakeBox("NumberBox3", this);
    NumberBox1->setToolTip(tr("-90 ... 90 degrees, north positive"));
    NumberBox2->setToolTip(tr("-180 ... 180 degrees, east positive"));
    NumberBox3->setToolTip(tr("0 ... 10000 m"));
    grid->addWidget(NameLabel, 0, 0);
    grid->addWidget(ComboBoxSite, 0, 1);
    grid->addWidget(Edit10, 0, 1);  // same place as the drop-down
    grid->addWidget(new QLabel(tr("Latitude"), this), 1, 0);
    grid->addWidget(NumberBox1, 1, 1);
    grid->addWidget(new QLabel(tr("Longitude"), this), 2, 0);
    grid->addWidget(NumberBox2, 2, 1);
    grid->addWidget(new QLabel(tr("Altitude"), this), 3, 0);
    grid->addWidget(NumberBox3, 3, 1);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);

    // Passing the drop-down as sender marks this as a change of station, which ComboSiteBoxChange
    // turns into a flight home.
    connect(ComboBoxSite, &QComboBox::currentIndexChanged, this,
            [this](int) { ComboSiteBoxChange(ComboBoxSite); });
    connect(Image37, &QToolButton::clicked, this, [this] { DeleteSiteClick(); });
    connect(Image38, &QToolButton::clicked, this, [this] { AddSiteClick(); });
    // Pending edits are stored first. If one is refused, no save is requested and the reason is on
    // the message line.
    connect(Image27, &QToolButton::clicked, this, [this] {
        if (CommitEdits()) emit saveRequested();
    });
    connect(RenameButton, &QToolButton::clicked, this, [this] { ComboBoxSiteDblClick(); });
    connect(NumberBox1, &QLineEdit::returnPressed, this, [this] { NumberBox1KeyDown(Qt::Key_Return); });
    connect(NumberBox2, &QLineEdit::returnPressed, this, [this] { NumberBox2KeyDown(Qt::Key_Return); });
    connect(NumberBox3, &QLineEdit::returnPressed, this, [this] { NumberBox3KeyDown(Qt::Key_Return); });
    Edit10->installEventFilter(this);
    StationHeader->installEventFilter(this);
    NameLabel->installEventFilter(this);
    ComboBoxSite->installEventFilter(this);

    RebuildSiteItems();
}

int StationEditor::CurrentIndex() const {
    return ComboBoxSite->currentIndex();
}

// Return, Enter and Escape are consumed in the name editor, so they do not travel on to the
// surrounding widgets. The two labels are watched here because a QLabel has no clicked signal; a
// press on either starts renaming, as does a double click on the drop-down.
bool StationEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit10 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            Edit10KeyDown(key);
            return true;
        }
    }
    if ((watched == StationHeader || watched == NameLabel) &&
        event->type() == QEvent::MouseButtonPress) {
        ComboBoxSiteDblClick();
        return true;
    }
    if (watched == ComboBoxSite && event->type() == QEvent::MouseButtonDblClick) {
        ComboBoxSiteDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Takes the texts as typed, without checking them. The name comes from the drop-down and not from
// Edit10, so a name being edited must first be copied over by UpdateSiteNames.
StationFields StationEditor::Fields() const {
    StationFields f;
    f.Name = ComboBoxSite->currentText().toStdString();
    f.LatitudeText = NumberBox1->text().toStdString();
    f.LongitudeText = NumberBox2->text().toStdString();
    f.AltitudeText = NumberBox3->text().toStdString();
    return f;
}

// An empty text is not sent, so an action with nothing to say leaves the current message standing.
void StationEditor::ShowMessage(const std::string& text) {
    if (!text.empty()) emit messageChanged(Q(text));
}

// Numbers the stations first, since ApplyCurrent finds a station by its Index. The blocker matters
// because clear() and addItem() change the current index and would apply stations halfway through.
// Callers that want the selected station applied must follow up with SelectItem.
void StationEditor::RebuildSiteItems() {
    RenumberStations(stations_);
    const QSignalBlocker block(ComboBoxSite);
    const int keep = ComboBoxSite->currentIndex();
    ComboBoxSite->clear();
    for (const Station_rec& s : stations_) ComboBoxSite->addItem(Q(s.Name));
    // Keeps the old row where possible: with row 7 selected and 5 stations left, row 4 is chosen,
    // and -1 becomes 0. The count is tested first because std::clamp needs an upper bound that is
    // not below the lower one.
    if (ComboBoxSite->count() > 0)
        ComboBoxSite->setCurrentIndex(std::clamp(keep, 0, ComboBoxSite->count() - 1));
}

// An index outside the list falls back to row 0. With an empty list SelectItem rejects that too,
// and nothing is applied.
void StationEditor::ReloadFromList(int itemIndex) {
    RebuildSiteItems();
    if (itemIndex < 0 || itemIndex >= ComboBoxSite->count()) itemIndex = 0;
    SelectItem(itemIndex);
}

// setCurrentIndex emits nothing when the index stays the same, so in that case the handler is
// called directly. Both ways apply the station once, with the flight home.
void StationEditor::SelectItem(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= ComboBoxSite->count()) return;
    if (ComboBoxSite->currentIndex() != itemIndex) ComboBoxSite->setCurrentIndex(itemIndex);
    else ComboSiteBoxChange(ComboBoxSite);
}

// The sender decides about the flight: the drop-down itself asks for it, while another sender such
// as nullptr applies the station again without it.
void StationEditor::ComboSiteBoxChange(QObject* sender) {
    if (Edit10->isVisible()) return;
    ApplyCurrent(sender == ComboBoxSite);
}

// Loads the current station into the boxes and announces it. Protected stations get read-only
// boxes and no renaming.
void StationEditor::ApplyCurrent(bool flyHome) {
    const int index = ComboBoxSite->currentIndex();
    if (index < 0) return;
    const bool readOnly = IsProtectedStation(index);
    NumberBox1->setReadOnly(readOnly);
    NumberBox2->setReadOnly(readOnly);
    NumberBox3->setReadOnly(readOnly);
    RenameButton->setEnabled(!readOnly);
    // The search goes by Index, not by position: row 0 looks for Index 1. Without a match the
    // texts stay as they are and no signal is sent.
    const Station_rec* node = nullptr;
    for (const Station_rec& s : stations_)
        if (s.Index == index + 1) node = &s;
    if (!node) return;
    {
        const QSignalBlocker block(ComboBoxSite);
        ComboBoxSite->setItemText(index, Q(node->Name));
    }
    // CommitEdits compares the box texts with the same formatting, five decimals for the angles
    // and one for the altitude. If the two places differed, untouched boxes would be taken for
    // edits.
    NumberBox1->setText(Q(AppFormat::Fixed(node->latitude, 5)));
    NumberBox2->setText(Q(AppFormat::Fixed(node->Longitude, 5)));
    NumberBox3->setText(Q(AppFormat::Fixed(node->Altitude, 1)));
    // The signal passes a reference. A copy keeps it valid even if a receiver changes the station
    // list meanwhile.
    const Station_rec applied = *node;
    emit stationApplied(applied, flyHome);
}

// Opens the name editor over the drop-down. If it is already open, the call does nothing and the
// typed text survives.
void StationEditor::ComboBoxSiteDblClick() {
    if (Edit10->isVisible()) return;
    const int index = ComboBoxSite->currentIndex();
    if (index < 0) return;
    const std::string refusal = RenameRefusal(index);
    if (!refusal.empty()) {
        ShowMessage(refusal);
        return;
    }
    Edit10->setText(ComboBoxSite->currentText());
    // The editor was hidden until now, so it takes over the drop-down's place explicitly.
    Edit10->setGeometry(ComboBoxSite->geometry());
    ComboBoxSite->hide();
    Edit10->show();
    Edit10->setFocus();
    Edit10->selectAll();
}

// Only swaps the two controls. Typing in Edit10 does not touch the drop-down, so closing without
// UpdateSiteNames leaves the old name showing.
void StationEditor::CloseNameEditor() {
    Edit10->hide();
    ComboBoxSite->show();
}

void StationEditor::Edit10KeyDown(int key) {
    if (!Edit10->isVisible()) return;
    if (key == Qt::Key_Escape) {  // leave the name as it was
        CloseNameEditor();
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    CommitEdits();
}

// Takes the name first, then the boxes from latitude to altitude. The first refusal ends the call
// with false, before stationApplied can be emitted. Without a current station there is nothing to
// store, and true lets a save go ahead.
bool StationEditor::CommitEdits() {
    const int index = ComboBoxSite->currentIndex();
    if (index < 0 || index >= static_cast<int>(stations_.size())) return true;
    bool renamed = false;
    if (Edit10->isVisible()) {
        // The order matters: Fields reads the name from the drop-down, so the typed name has to be
        // there before ModifyStation is called.
        UpdateSiteNames();
        CloseNameEditor();
        const StationEdit r = ModifyStation(stations_, index, StationField::Name, Fields());
        if (!r.Changed) {
            // A rejected name does not stay in the drop-down.
            const QSignalBlocker block(ComboBoxSite);
            ComboBoxSite->setItemText(index, Q(stations_[index].Name));
            ShowMessage(r.Message);
            return false;
        }
        renamed = true;
    }
    // Boxes whose text is not what the station holds were typed into and
    // not yet taken; a box is taken with Return or with Save.
    const Station_rec& s = stations_[index];
    struct Box {
        QLineEdit* edit;
        StationField field;
        std::string stored;
    };
    const Box boxes[] = {{NumberBox1, StationField::Latitude, AppFormat::Fixed(s.latitude, 5)},
                         {NumberBox2, StationField::Longitude, AppFormat::Fixed(s.Longitude, 5)},
                         {NumberBox3, StationField::Altitude, AppFormat::Fixed(s.Altitude, 1)}};
    // This has to be a copy, because s refers to the entry in the list that the edits below
    // change.
    const Station_rec before = s;
    for (const Box& b : boxes) {
        // Skipping untouched boxes also protects precision: a stored 69.123456 is shown rounded to
        // five decimals, and without this test that rounded text would be written back.
        if (b.edit->text().trimmed().toStdString() == b.stored) continue;
        const StationEdit r = ModifyStation(stations_, index, b.field, Fields());
        if (!r.Changed) {
            ShowMessage(r.Message);
            return false;
        }
    }
    const Station_rec& after = stations_[index];
    // Compares numbers, not texts, so the same value typed with fewer decimals is no move. A move
    // applies the station with the flight home, a mere rename without it.
    const bool moved = after.latitude != before.latitude || after.Longitude != before.Longitude ||
                       after.Altitude != before.Altitude;
    if (moved || renamed) ApplyCurrent(moved);
    return true;
}

// Changes only the row's text, trimmed of outer spaces. The station itself keeps its old name
// until ModifyStation accepts the new one.
void StationEditor::UpdateSiteNames() {
    const int index = ComboBoxSite->currentIndex();
    if (index < 0) return;
    const QSignalBlocker block(ComboBoxSite);
    ComboBoxSite->setItemText(index, Edit10->text().trimmed());
    ComboBoxSite->setCurrentIndex(index);
}

void StationEditor::NumberBox1KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ModifySiteClick(NumberBox1);
}

void StationEditor::NumberBox2KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ModifySiteClick(NumberBox2);
}

void StationEditor::NumberBox3KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ModifySiteClick(NumberBox3);
}

void StationEditor::ModifySiteClick(QObject* sender) {
    if (sender != Edit10 && sender != NumberBox1 && sender != NumberBox2 && sender != NumberBox3) return;
    // Return in one box takes every box: the station is applied once, with
    // all that was typed.
    CommitEdits();
}

void StationEditor::AddSiteClick() {
    // A new station starts at the coordinates in the boxes under a name of
    // its own, with the name editor open so that typing names it.
    StationFields fields = Fields();
    fields.Name = UniqueStationName(stations_, tr("New station").toStdString());
    const StationEdit r = AddStation(stations_, fields);
    if (r.Changed) {
        // The new row must exist before it can be selected. Selecting must in turn come before the
        // name editor opens below, because ComboSiteBoxChange applies nothing while the editor is
        // visible.
        RebuildSiteItems();
        SelectItem(r.SelectIndex);
    }
    ShowMessage(r.Message);
    if (r.Changed) ComboBoxSiteDblClick();
}

// After a deletion the selected row can keep its number and yet hold another station. The rebuild
// emits no signal, so SelectItem is what brings that station into the boxes. A refusal only shows
// its message.
void StationEditor::DeleteSiteClick() {
    const StationEdit r = DeleteStation(stations_, ComboBoxSite->currentIndex());
    if (r.Changed) {
        RebuildSiteItems();
        SelectItem(r.SelectIndex);
    }
    ShowMessage(r.Message);
}

// The ":/" paths name Qt resources inside the executable. One that cannot be opened yields an
// empty string without any error, so the caller has to be ready for empty texts.
DefaultFiles LoadBuiltInDefaults() {
    auto read = [](const char* path) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly)) return std::string();
        return f.readAll().toStdString();
    };
    DefaultFiles d;
    d.Init = read(":/defaults/VLMRINID");
    d.Stations = read(":/defaults/VLMRLOCA");
    d.Forecast = read(":/defaults/VLMRFCST");
    d.Cameras = read(":/defaults/VLMRCAM");
    return d;
}

}  // namespace velmora
