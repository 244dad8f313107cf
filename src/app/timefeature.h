#pragma once
// The clock's controls and texts: the time sliders and "now" buttons of the
// globe and the sky, the date and time editors of the settings page with
// their box, and the date, solar-time and local-time lines. Every choice
// goes to the core; the controls show what the core says, so that every
// slider, editor and text stays in step whichever of them was used.

#include "app/feature.h"

namespace velmora {

class TimeFeature : public Feature {
    Q_OBJECT
public:
    using Feature::Feature;
    void Attach() override;

    // The date, solar-time and "hh:mm" lines for the shown instant.
    void UpdateTexts();
    // A slider let go at `secondsOfDay` of the shown day.
    void TimeOfDay1Click(int secondsOfDay);
    void DateEdit1Change();
    void DateEdit1CheckChanged(bool checked);
    // The editors show the forecast's time while no time is chosen.
    void ShowForecastTimeInEditors();

private:
    // An instant moved onto the chosen clock (local or UT).
    TDateTime OnClock(TDateTime t) const;
    void ShowTime();
};

}  // namespace velmora
