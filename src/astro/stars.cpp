/*
 * Copies the compiled-in star and figure tables into the vectors of a SkyCatalogue and answers
 * queries on them. LoadSkyCatalogue runs both builders, then derives the ready flag, status line
 * and chooser items from the finished lists. Each builder empties its own list first, so a
 * repeated load replaces the contents instead of appending. Star lookups scan linearly by HD
 * number, and a pointer from FindStar dangles once StarList is rebuilt or freed.
 */
#include "astro/stars.h"

#include "astro/generated/sky_catalogue_data.h"

namespace velmora {

namespace data = catalogue_data;

void FreeStarList(SkyCatalogue& cat) {
    cat.StarList.clear();
    // clear() keeps the capacity; this asks the vector to give the memory back as well.
    cat.StarList.shrink_to_fit();
}

void FreeFigureList(SkyCatalogue& cat) {
    cat.FigureList.clear();
    cat.FigureList.shrink_to_fit();
}

void BuildStarList(SkyCatalogue& cat) {
    FreeStarList(cat);
    cat.StarList.reserve(static_cast<std::size_t>(data::kStarRowCount));
    for (int k = 0; k < data::kStarRowCount; ++k) {
        const data::StarRow& r = data::kStarRows[k];
        Stars_rec s;
        s.Info.hd = r.hd;
        s.Info.bs = r.bs;
        s.Info.ar = r.ar;
        s.Info.de = r.de;
        s.Info.pmar = r.pmar;
        s.Info.pmde = r.pmde;
        s.Info.mv = r.mv;
        s.Info.b_v = r.b_v;
        s.Info.cons = r.cons;
        s.Info.flam = r.flam;
        s.Info.bayer = r.bayer;
        s.Info.sp = r.sp;
        // b_v is stored x 100, so a row with 65 is passed as 0.65 and gets 0xFFFFFF00.
        s.Color = StarColor(static_cast<long double>(r.b_v) / 100.0L);
        cat.StarList.push_back(std::move(s));
    }
}

void BuildFigureList(SkyCatalogue& cat) {
    FreeFigureList(cat);
    cat.FigureList.reserve(static_cast<std::size_t>(data::kFigureRowCount));
    for (int k = 0; k < data::kFigureRowCount; ++k) {
        const data::FigureRow& r = data::kFigureRows[k];
        AST_REC f;
        f.Name = r.name;
        f.Name_NO = r.name_no;
        f.Name_EN = r.name_en;
        f.www = r.www;
        f.Size = r.size;
        f.Data.reserve(static_cast<std::size_t>(r.size));
        // Figures share one vertex table and own a slice of it: first = 10 and size = 4 reads rows
        // 10 to 13.
        for (int v = r.first; v < r.first + r.size; ++v) {
            const data::VertexRow& vr = data::kVertexRows[v];
            AST_DATA d;
            d.HD = vr.hd;
            d.RA = vr.ra;
            d.DEC = vr.de;
            // Derived from the HD number alone; no search of StarList happens here, so the two
            // builders do not depend on each other's order.
            d.Found = vr.hd != 0;
            f.Data.push_back(d);
        }
        cat.FigureList.push_back(std::move(f));
    }
}

std::int32_t StarCount(const SkyCatalogue& cat) { return static_cast<std::int32_t>(cat.StarList.size()); }

std::int32_t FigureCount(const SkyCatalogue& cat) {
    return static_cast<std::int32_t>(cat.FigureList.size());
}

// Each limit is an exclusive upper bound, and the tests rely on ascending order. An index of
// exactly 0.2 therefore falls into the 0xFFFFFF80 band.
TAlphaColor StarColor(long double bv) {
    if (bv < -0.3L) return 0xFF0000FFu;
    if (bv < -0.1L) return 0xFF0080FFu;
    if (bv < 0.2L) return 0xFFFFFFFFu;
    if (bv < 0.5L) return 0xFFFFFF80u;
    if (bv < 0.8L) return 0xFFFFFF00u;
    if (bv < 1.3L) return 0xFFFF8000u;
    return 0xFFFF0000u;
}

bool FigureHasStar(std::int64_t hd, const std::vector<AST_DATA>& data) {
    for (const AST_DATA& v : data)
        if (v.HD != 0 && v.HD == hd) return true;
    return false;
}

SkyCatalogueLoad LoadSkyCatalogue(SkyCatalogue& cat) {
    BuildStarList(cat);
    BuildFigureList(cat);
    const std::int32_t stars = StarCount(cat);
    const std::int32_t figures = FigureCount(cat);
    SkyCatalogueLoad out;
    if (stars > 0 && figures > 0) {
        cat.StarsReady = true;
        out.Status = std::to_string(figures) + " Constellations with " + std::to_string(stars) + " Stars";
    }
    out.ChooserItems.reserve(cat.FigureList.size());
    // Items are added in list order, so a chooser index is also an index into FigureList.
    for (const AST_REC& f : cat.FigureList) out.ChooserItems.push_back(f.Name);
    out.ChooserIndex = out.ChooserItems.empty() ? -1 : 0;
    return out;
}

const Stars_rec* FindStar(const SkyCatalogue& cat, std::int64_t hd) {
    for (const Stars_rec& s : cat.StarList)
        if (s.Info.hd == hd) return &s;
    return nullptr;
}

}  // namespace velmora
