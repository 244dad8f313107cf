/*
 * Holds one picked object as a kind plus a separate identifier for each kind. The pick methods
 * copy the current state, change only their own fields and hand it to Set, which stores it before
 * emitting, so a slot reading State() sees the new value.
 */
#include "app/selection.h"

#include "astro/bodies.h"
#include "sky/skymodel.h"

namespace velmora {

void Selection::Set(const SelectionState& s) {
    s_ = s;
    emit changed(s_);
}

void Selection::SelectStar(std::int64_t hd) {
    SelectionState s = s_;
    s.Kind = kSelectStar;
    s.StarHD = hd;
    Set(s);
}

void Selection::SelectBody(int body) {
    SelectionState s = s_;
    s.Kind = kSelectBody;
    s.Body = body;
    Set(s);
}

void Selection::SelectSatellite(int index) {
    SelectionState s = s_;
    s.Kind = kSelectSatellite;
    s.Satellite = index;
    Set(s);
}

void Selection::Clear() {
    SelectionState s = s_;
    s.Kind = kSelectNone;
    Set(s);
}

void Selection::Restore(const SelectionState& in) {
    SelectionState s = in;
    // Satellite kind with index -1, for example, becomes kSelectNone, while the identifiers stay
    // as read.
    const bool known = (s.Kind == kSelectStar && s.StarHD > 0) || (s.Kind == kSelectBody && s.Body >= 0 && s.Body < kBodyCount) ||
                       (s.Kind == kSelectSatellite && s.Satellite >= 0);
    if (!known) s.Kind = kSelectNone;
    Set(s);
}

}  // namespace velmora
