#pragma once
// The sky tab and what the globe shows of the observer's sky: the all-sky
// picture, built from layers that other features register (satellites,
// rockets, a pass's track), the aurora overlay and the oval icon, the star
// catalogue with its figure chooser, and the sun tab's day and the daylight
// dome under the sky picture.

#include <functional>
#include <vector>

#include "app/feature.h"
#include "astro/stars.h"
#include "sky/skymodel.h"
#include "sky/skypictures.h"

namespace velmora {

class SkyFeature : public Feature {
    Q_OBJECT
public:
    using Feature::Feature;
    void Attach() override;
    void OnFirstTick() override;
    void OnTick(TDateTime clockTime) override;
    void OnHeavyRefresh(TDateTime clockTime) override;
    void OnTabShown(int index) override;
    void LoadSettings(const Settings& s) override;
    void StoreSettings(Settings& s) const override;
    // After the features that move what the sky picture shows.
    int Order() const override { return 10; }

    // A layer of the sky picture: adds its objects to the picture's input.
    using Layer = std::function<void(SkyViewInput& in)>;
    void AddLayer(Layer layer) { layers_.push_back(std::move(layer)); }

    // Builds the star catalogue once ("Installs BSC5 data ...please wait").
    void EnsureStarCatalogue();
    SkyCatalogue& Catalogue() { return catalogue_; }
    const SkyCatalogue& Catalogue() const { return catalogue_; }
    void MakeSkyView();
    void MakeOvalIcon();
    void MakeOvalSkyImage();
    void ComboBoxAsterismChange(int index);
    void Image10Click();
    // The sun tab's day table and plot, and the dome under the sky picture.
    void ComputeSunMoonDay();
    void MakePerezAllskyImage();
    // The globe's background: the star map (1) or the figure sphere (0),
    // which answers star picks.
    int GlobeBackgroundTag() const { return globeBackground_; }

private:
    SkyCatalogue catalogue_;
    std::vector<Layer> layers_;
    int figureTag_ = 0;
    int globeBackground_ = 0;
};

}  // namespace velmora
