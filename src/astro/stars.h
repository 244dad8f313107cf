#pragma once
// The bright-star catalogue and the constellation figures: compiled-in
// tables built into lists on first use, the star colour from B-V and the
// small queries the sky view and the globe make on them.

#include <cstdint>
#include <string>
#include <vector>

#include "astro/bodies.h"  // TAlphaColor

namespace velmora {

// One catalogue star. Positions are J2000 degrees x 100000, proper motions
// milliarcseconds per year, magnitude and colour index x 100.
struct BSCrec {
    std::int64_t hd = 0;    // Henry Draper number (key of figures and selection)
    std::int64_t bs = 0;    // Bright Star (HR) number
    std::int64_t ar = 0;    // right ascension, 0..35999999
    std::int64_t de = 0;    // declination, -9000000..9000000
    std::int32_t pmar = 0;
    std::int32_t pmde = 0;
    std::int32_t mv = 0;    // visual magnitude x 100
    std::int32_t b_v = 0;   // B-V x 100
    std::string cons;       // IAU constellation abbreviation
    std::uint8_t flam = 0;  // Flamsteed number, 0 when none
    std::string bayer;      // "Alp", "Gam1", empty when none
    std::string sp;         // spectral type
};

struct Stars_rec {
    BSCrec Info;
    std::int32_t X = 0, Y = 0;  // position in the current sky picture, 0 below the horizon
    TAlphaColor Color = 0;      // from b_v, set when the list is built
};

// One figure vertex. HD 0 is a pen-up separator; every other vertex is a
// star of the list with the same RA and DEC (degrees x 100000).
struct AST_DATA {
    std::int32_t HD = 0;
    std::int64_t RA = 0, DEC = 0;
    bool Found = false;  // true on every star vertex
};

struct AST_REC {
    std::string Name;     // Latin name, the chooser's item text
    std::string Name_NO;  // Norwegian name
    std::string Name_EN;  // English name
    std::string www;      // article path
    std::int32_t Size = 0;        // vertices in Data, separators included
    std::vector<AST_DATA> Data;   // begins with a separator; each run of stars is one polyline
    TAlphaColor Color = 0;        // unused: figures are coloured by selection state
};

// The two lists and the selection state that refers to them.
struct SkyCatalogue {
    std::vector<Stars_rec> StarList;
    std::vector<AST_REC> FigureList;
    int SelectedFigure = -1;         // index into FigureList, -1 when none
    std::int64_t SelectedStarHD = 0; // 0 when none
    bool StarsReady = false;
};

// What the sky view shows after a load: the status line and the chooser.
struct SkyCatalogueLoad {
    std::string Status;                   // "89 Constellations with 705 Stars"; empty when not ready
    std::vector<std::string> ChooserItems;  // every figure's Name, in list order
    int ChooserIndex = -1;                // the first item, -1 when empty
};

void FreeStarList(SkyCatalogue& cat);
void FreeFigureList(SkyCatalogue& cat);
// Rebuild the lists from the compiled-in tables (old contents dropped first).
void BuildStarList(SkyCatalogue& cat);
void BuildFigureList(SkyCatalogue& cat);
std::int32_t StarCount(const SkyCatalogue& cat);
std::int32_t FigureCount(const SkyCatalogue& cat);

// Opaque colour of a star from its B-V index.
TAlphaColor StarColor(long double bv);

// True when a star vertex of the figure carries `hd`. Separators never
// match, so 0 is never found.
bool FigureHasStar(std::int64_t hd, const std::vector<AST_DATA>& data);

// Builds both lists; sets StarsReady when both are non-empty and returns
// the status text and chooser content.
SkyCatalogueLoad LoadSkyCatalogue(SkyCatalogue& cat);

// First star of the list with this HD number, or nullptr.
const Stars_rec* FindStar(const SkyCatalogue& cat, std::int64_t hd);

}  // namespace velmora
