/*
 * Switches between the window's tabs, puts status text on the two view tabs, and starts the
 * features. Each feature is attached and then registered with the clock before the next one has
 * its turn.
 */
#include "app/feature.h"

#include <QLabel>
#include <QTabWidget>
#include <algorithm>

#include "app/statuslog.h"
#include "app/tabs.h"

namespace velmora {

int TabHost::Current() const { return tabs ? tabs->currentIndex() : -1; }

void TabHost::Show(int tab) const {
    if (tabs && tabs->isTabEnabled(tab)) tabs->setCurrentIndex(tab);
}

std::vector<ViewTab*> TabHost::Views() const { return {globe, sky}; }

void TabHost::ShowStatus(const QString& text) const {
    LogStatus(text);
    for (ViewTab* t : Views()) {
        t->statusText()->setText(text);
        t->relayout();
    }
}

void FeatureRegistry::AttachAll(TickEngine& engine) {
    // A stable sort keeps features of equal Order() in the order they were added.
    std::stable_sort(features_.begin(), features_.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
    for (auto& f : features_) {
        f->Attach();
        engine.Register(f.get());
    }
}

void FeatureRegistry::ForEach(const std::function<void(Feature&)>& fn) const {
    for (const auto& f : features_) fn(*f);
}

}  // namespace velmora
