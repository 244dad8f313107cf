#pragma once
// The one selection of the application: which object the user picked (a
// star, a body or a satellite) and which one. Every view reads it and every
// pick changes it through Select*/Clear here; `changed` tells the window,
// which shows the new selection in the globe, the sky, the satellite panel
// and the beams. The settings file stores it and a start restores it.

#include <QObject>
#include <cstdint>

namespace velmora {

struct SelectionState {
    int Kind = -1;             // -1 nothing, 1 star, 2 body, 3 satellite (kSelect*)
    std::int64_t StarHD = 0;   // the star, kept while another kind is picked
    int Body = 0;              // index into the body table
    int Satellite = -1;        // index into the satellite list
};

class Selection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const SelectionState& State() const { return s_; }
    int Kind() const { return s_.Kind; }

    void SelectStar(std::int64_t hd);
    void SelectBody(int body);
    void SelectSatellite(int index);
    void Clear();
    // The state read from the settings file (a kind without its object
    // becomes "nothing").
    void Restore(const SelectionState& s);

signals:
    void changed(const SelectionState& state);

private:
    void Set(const SelectionState& s);
    SelectionState s_;
};

}  // namespace velmora
