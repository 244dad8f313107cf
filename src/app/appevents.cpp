/*
 * Translates window-system state changes into life-cycle events and events into status texts. The
 * old state matters as much as the new one, since leaving the background yields different events
 * from a mere change of focus.
 */
#include "app/appevents.h"

namespace velmora {

std::string AppEventText(AppEvent e) {
    switch (e) {
        case AppEvent::FinishedLaunching: return "Launched";
        case AppEvent::BecameActive: return "Application active";
        case AppEvent::WillBecomeInactive: return "Lost focus";
        case AppEvent::EnteredBackground: return "Application in background";
        case AppEvent::WillBecomeForeground: return "Restoring application";
        case AppEvent::WillTerminate: return "Quit the application";
        case AppEvent::LowMemory: return "Device running out of memory";
        case AppEvent::Other: break;
    }
    return {};
}

// The events come in the order they are to be handled: 1 to 4 gives WillBecomeForeground, then
// BecameActive, while 2 to 4 gives BecameActive alone. Equal or unknown new states give an empty
// list.
std::vector<AppEvent> AppEventsForStateChange(int oldState, int newState) {
    constexpr int kSuspended = 0, kHidden = 1, kInactive = 2, kActive = 4;
    std::vector<AppEvent> out;
    if (oldState == newState) return out;
    const bool wasBackground = oldState == kSuspended || oldState == kHidden;
    switch (newState) {
        case kActive:
            if (wasBackground) out.push_back(AppEvent::WillBecomeForeground);
            out.push_back(AppEvent::BecameActive);
            break;
        case kInactive:
            if (wasBackground) out.push_back(AppEvent::WillBecomeForeground);
            else out.push_back(AppEvent::WillBecomeInactive);
            break;
        case kHidden:
        case kSuspended:
            // Going from hidden to suspended stays in the background, so it is not reported again.
            if (!wasBackground) out.push_back(AppEvent::EnteredBackground);
            break;
        default:
            break;
    }
    return out;
}

}  // namespace velmora
