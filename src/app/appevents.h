#pragma once
// Application life-cycle events and the status texts they write.

#include <string>
#include <vector>

namespace velmora {

enum class AppEvent {
    FinishedLaunching,
    BecameActive,
    WillBecomeInactive,
    EnteredBackground,
    WillBecomeForeground,
    WillTerminate,
    LowMemory,
    Other,
};

// The status text of an event; empty for events that write nothing.
std::string AppEventText(AppEvent e);

// The desktop reports window-system states (Qt::ApplicationState values:
// 0 suspended, 1 hidden, 2 inactive, 4 active). A change from one to the
// other becomes the events a mobile platform would have sent.
std::vector<AppEvent> AppEventsForStateChange(int oldState, int newState);

}  // namespace velmora
