/*
 * Drives a StationEditor widget as a user would, by filling boxes, clicking buttons and sending
 * key and mouse events, and checks what it stores, shows and signals. The Fixture owns the station
 * list, which the editor changes in place, and routes the editor's signals into a Recorder. Its
 * constructor ends by loading station 4, so tests start on Longyearbyen with the signals of that
 * load already recorded. The last test compares the defaults built into the program with the
 * resource files in the source tree.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include <fstream>
#include <sstream>

#include "app/stationeditor.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

// Test discovery starts the program without the test environment; without
// a display it must still come up, so default to the offscreen platform
// before the QApplication of main() is created.
const bool kOffscreenByDefault = [] {
    // A platform already set in the environment wins; this only fills the gap.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

// Keeps messages and applied stations in the order they were signalled. In applied, the flag
// beside the name says whether the globe should fly to the station.
struct Recorder {
    std::vector<QString> messages;
    std::vector<std::pair<std::string, bool>> applied;
    int saves = 0;
};

// The list must be declared before the editor: members are initialised in order, and the editor
// works on this very list, which is why tests can read edits back from stations.
struct Fixture {
    TStation stations = DefaultStations();
    StationEditor editor{stations};
    Recorder rec;
    Fixture() {
        // The connections come before ReloadFromList, otherwise the first applied station would go
        // unrecorded.
        QObject::connect(&editor, &StationEditor::messageChanged,
                         [this](const QString& m) { rec.messages.push_back(m); });
        QObject::connect(&editor, &StationEditor::stationApplied,
                         [this](const Station_rec& s, bool fly) { rec.applied.push_back({s.Name, fly}); });
        QObject::connect(&editor, &StationEditor::saveRequested, [this] { ++rec.saves; });
        // isVisible() is true only for a child whose window is shown, so the checks on the name
        // editor and drop-down need this.
        editor.show();
        editor.ReloadFromList(4);
    }
    // Gives an empty string when no message has come, which lets a test expect silence.
    QString LastMessage() const { return rec.messages.empty() ? QString() : rec.messages.back(); }
};

// sendEvent delivers at once and does not take ownership, so the event can live on the stack and
// its effects can be checked as soon as this returns. No event loop has to run.
void PressReturn(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

std::string Slurp(const char* name) {
    std::ifstream in(test::SourceDir() / "resources" / "defaults" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(StationEditor, ControlsCarryTheirNames) {
    Fixture f;
    // The lookup goes by Qt object name, not by C++ member, so the object names have to be kept
    // when the widget is changed.
    for (const char* name : {"ComboBoxSite", "Edit10", "NumberBox1", "NumberBox2", "NumberBox3",
                             "Image37", "Image38", "Image27"})
        EXPECT_NE(f.editor.findChild<QWidget*>(name), nullptr) << name;
}

TEST(StationEditor, ReadingSelectsAndAppliesTheStation) {
    Fixture f;
    EXPECT_EQ(f.editor.CurrentIndex(), 4);
    ASSERT_FALSE(f.rec.applied.empty());
    EXPECT_EQ(f.rec.applied.back().first, "Longyearbyen");
    EXPECT_TRUE(f.rec.applied.back().second);  // the drop-down changed: fly home
    // Coordinates are shown with five decimals and the altitude with one.
    EXPECT_EQ(f.editor.NumberBox1->text(), "78.15000");
    EXPECT_EQ(f.editor.NumberBox2->text(), "16.04000");
    EXPECT_EQ(f.editor.NumberBox3->text(), "520.0");
    EXPECT_FALSE(f.editor.NumberBox1->isReadOnly());
    // Station 2 is a protected entry, so its boxes become read-only as soon as it is selected.
    f.editor.ComboBoxSite->setCurrentIndex(2);
    EXPECT_TRUE(f.editor.NumberBox1->isReadOnly());
    EXPECT_TRUE(f.editor.NumberBox3->isReadOnly());
    EXPECT_EQ(f.editor.NumberBox1->text(), "-80.70000");
    f.editor.ComboSiteBoxChange(nullptr);  // applied again, without a flight
    EXPECT_FALSE(f.rec.applied.back().second);
}

TEST(StationEditor, ReturnInABoxValidatesAndStores) {
    Fixture f;
    f.editor.NumberBox1->setText("91");
    f.editor.NumberBox2->setText("abc");
    PressReturn(f.editor.NumberBox1);
    // Both boxes are wrong, yet only the latitude is reported, because it is checked first.
    // Nothing is stored.
    EXPECT_EQ(f.LastMessage(), "Latitude error!");
    EXPECT_EQ(f.stations[4].latitude, 78.15L);

    // Return in one box checks the others too, so the bad longitude has to be put right before the
    // latitude can be stored.
    f.editor.NumberBox1->setText("78.2");
    f.editor.NumberBox2->setText("16.04000");
    PressReturn(f.editor.NumberBox1);
    EXPECT_EQ(f.stations[4].latitude, 78.2L);
    // The upper limit belongs to the range: 10000.1 is refused and leaves 520 in place, while
    // 10000 is stored.
    f.editor.NumberBox3->setText("10000.1");
    PressReturn(f.editor.NumberBox3);
    EXPECT_EQ(f.LastMessage(), "Altitude error!");
    EXPECT_EQ(f.stations[4].Altitude, 520.0L);
    f.editor.NumberBox3->setText("10000");
    PressReturn(f.editor.NumberBox3);
    EXPECT_EQ(f.stations[4].Altitude, 10000.0L);
}

TEST(StationEditor, ProtectedNameIsReadOnly) {
    Fixture f;
    f.editor.ComboBoxSite->setCurrentIndex(1);
    f.editor.ComboBoxSiteDblClick();
    EXPECT_EQ(f.LastMessage(), "Read Only!");
    EXPECT_TRUE(f.editor.ComboBoxSite->isVisible());
    EXPECT_FALSE(f.editor.Edit10->isVisible());
    // A click on the "Name" row does the same.
    f.rec.messages.clear();
    // The messages were cleared just before, so the text from the double click cannot satisfy the
    // check that follows this one.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.editor.NameLabel, &click);
    EXPECT_EQ(f.LastMessage(), "Read Only!");
}

TEST(StationEditor, RenameInline) {
    Fixture f;
    f.editor.ComboBoxSiteDblClick();
    ASSERT_TRUE(f.editor.Edit10->isVisible());
    EXPECT_FALSE(f.editor.ComboBoxSite->isVisible());
    EXPECT_EQ(f.editor.Edit10->text(), "Longyearbyen");
    // The surrounding spaces must be trimmed and the one inside kept. The bytes C3 85 are the
    // UTF-8 form of a single letter; the station stores them as UTF-8, the drop-down as a QString.
    f.editor.Edit10->setText(QString::fromUtf8("  Svalbard \xC3\x85st "));
    PressReturn(f.editor.Edit10);
    EXPECT_FALSE(f.editor.Edit10->isVisible());
    EXPECT_TRUE(f.editor.ComboBoxSite->isVisible());
    EXPECT_EQ(f.stations[4].Name, "Svalbard \xC3\x85st");
    EXPECT_EQ(f.editor.ComboBoxSite->itemText(4), QString::fromUtf8("Svalbard \xC3\x85st"));

    f.editor.ComboBoxSiteDblClick();
    // A comma makes the name invalid. Both the list and the drop-down must then keep the earlier
    // name.
    f.editor.Edit10->setText("Bad,Name");
    PressReturn(f.editor.Edit10);
    EXPECT_EQ(f.LastMessage(), "Invalid name");
    EXPECT_EQ(f.stations[4].Name, "Svalbard \xC3\x85st");
    EXPECT_EQ(f.editor.ComboBoxSite->itemText(4), QString::fromUtf8("Svalbard \xC3\x85st"));
}

TEST(StationEditor, AddDeleteAndSave) {
    Fixture f;
    f.editor.Image38->click();
    EXPECT_EQ(f.LastMessage(), "Station added");
    // The checks below read stations[20], so the test has to stop if nothing was added.
    ASSERT_EQ(f.stations.size(), 21u);
    EXPECT_EQ(f.editor.ComboBoxSite->count(), 21);
    EXPECT_EQ(f.editor.CurrentIndex(), 20);
    // A station of its own at the boxes' place, not a second "Longyearbyen".
    EXPECT_EQ(f.rec.applied.back().first, "New station");
    EXPECT_TRUE(f.rec.applied.back().second);
    // Index counts from 1, so the entry at position 20 carries 21.
    EXPECT_EQ(f.stations[20].Index, 21);
    EXPECT_EQ(f.stations[20].latitude, 78.15L);
    // The name editor is open: typing names the new station.
    ASSERT_TRUE(f.editor.Edit10->isVisible());
    f.editor.Edit10->setText(QString::fromUtf8("Troms\xC3\xB8"));
    PressReturn(f.editor.Edit10);
    EXPECT_EQ(f.stations[20].Name, "Troms\xC3\xB8");
    // Renaming applies the station again, so listeners learn the new name.
    EXPECT_EQ(f.rec.applied.back().first, "Troms\xC3\xB8");
    EXPECT_EQ(f.editor.ComboBoxSite->currentText(), QString::fromUtf8("Troms\xC3\xB8"));

    f.editor.Image37->click();  // delete the last station
    EXPECT_EQ(f.LastMessage(), "Station deleted");
    EXPECT_EQ(f.stations.size(), 20u);
    EXPECT_EQ(f.editor.ComboBoxSite->count(), 20);
    // After a deletion the selection goes to entry 0, not to the neighbour, and that entry is
    // applied.
    EXPECT_EQ(f.editor.CurrentIndex(), 0);
    EXPECT_EQ(f.rec.applied.back().first, "My Location");

    f.editor.Image37->click();  // "My Location" is protected
    EXPECT_EQ(f.LastMessage(), "Cannot be Deleted!");
    EXPECT_EQ(f.stations.size(), 20u);

    f.editor.Image27->click();
    EXPECT_EQ(f.rec.saves, 1);
}

TEST(StationEditor, AddedStationsGetNamesOfTheirOwn) {
    Fixture f;
    f.editor.Image38->click();
    PressReturn(f.editor.Edit10);  // keep the offered name
    f.editor.Image38->click();
    PressReturn(f.editor.Edit10);
    ASSERT_EQ(f.stations.size(), 22u);
    EXPECT_EQ(f.stations[20].Name, "New station");
    EXPECT_EQ(f.stations[21].Name, "New station 2");
    // A name already taken gets a number, starting at 2; a free one comes back unchanged.
    EXPECT_EQ(UniqueStationName(f.stations, "Tromso"), "Tromso 2");
    EXPECT_EQ(UniqueStationName(f.stations, "Bod\xC3\xB8"), "Bod\xC3\xB8");
}

// Save takes what is typed in the boxes (without Return) and applies it
// before saying anything is saved; a refused box stops the save.
TEST(StationEditor, SaveTakesTypedBoxesFirst) {
    struct Case {
        const char* latitude;
        const char* longitude;
        int saves;
        long double storedLatitude;
        const char* message;
    };
    // Text that is no number gives "invalid", a number out of range gives "error". In the second
    // case the latitude is good but must not be stored, as one refused box holds back the whole
    // station.
    const Case cases[] = {
        {"69.65", "18.96", 1, 69.65L, ""},
        {"69.65", "east", 0, 78.15L, "Longitude invalid!"},
        {"95", "18.96", 0, 78.15L, "Latitude error!"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The set-up has already applied station 4; without clearing, the count of exactly one
        // below would fail.
        f.rec.applied.clear();
        f.rec.messages.clear();
        f.editor.NumberBox1->setText(c.latitude);
        f.editor.NumberBox2->setText(c.longitude);
        f.editor.Image27->click();
        EXPECT_EQ(f.rec.saves, c.saves) << c.latitude << " " << c.longitude;
        EXPECT_EQ(f.stations[4].latitude, c.storedLatitude) << c.latitude << " " << c.longitude;
        EXPECT_EQ(f.LastMessage().toStdString(), c.message);
        if (c.saves == 1) {
            ASSERT_EQ(f.rec.applied.size(), 1u);
            EXPECT_EQ(f.rec.applied.back().first, "Longyearbyen");
            EXPECT_TRUE(f.rec.applied.back().second);  // moved: the globe flies there
            EXPECT_EQ(f.stations[4].Longitude, 18.96L);
            // The typed "69.65" comes back in the five-decimal form once it has been accepted.
            EXPECT_EQ(f.editor.NumberBox1->text(), "69.65000");
        } else {
            EXPECT_TRUE(f.rec.applied.empty());
        }
    }
}

TEST(StationEditor, BuiltInDefaultsComeFromTheResources) {
    const DefaultFiles d = LoadBuiltInDefaults();
    EXPECT_EQ(d.Init, Slurp("VLMRINID.txt"));
    EXPECT_EQ(d.Stations, Slurp("VLMRLOCA.txt"));
    EXPECT_EQ(d.Forecast, Slurp("VLMRFCST.txt"));
    EXPECT_EQ(d.Cameras, Slurp("VLMRCAM.txt"));
    EXPECT_FALSE(d.Init.empty());
    // The embedded copy is found under a name without the .txt extension.
    EXPECT_TRUE(QFile::exists(":/defaults/VLMRCAM"));
}
