#!/usr/bin/env python3
"""Generates the compiled-in star catalogue and constellation figures.

Reads the Yale Bright Star Catalogue (5th revised edition, fixed-width
bsc5.dat) and the "Western" figures of a constellation-lines file keyed by
HD number ("# Name" starts a figure, "M hd" starts a polyline, "D hd"
continues it), and writes src/astro/generated/sky_catalogue_data.cpp.

Usage: python3 tools/gen_star_catalogue.py [DATA_DIR] [OUTPUT]
DATA_DIR defaults to ../shared/data/catalogue next to the repository.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_DATA = os.path.normpath(os.path.join(ROOT, '..', 'shared', 'data', 'catalogue'))
DEFAULT_OUT = os.path.join(ROOT, 'src', 'astro', 'generated', 'sky_catalogue_data.cpp')

# Latin name as stored, Norwegian name, English name, in list order.
FIGURES = [
    ("Andromeda", "Andromeda", "Chained Maiden"),
    ("Antila", "Luftpumpen", "Air Pump"),
    ("Apus", "Paradisfuglen", "Bird of Paradise"),
    ("Aquarius", "Vannmannen", "Water Bearer"),
    ("Aquila", "Ørnen", "Eagle"),
    ("Ara", "Alteret", "Altar"),
    ("Aries", "Væren", "Ram"),
    ("Auriga", "Kusken", "Charioteer"),
    ("Bootes", "Bjørnevokteren", "Herdsman"),
    ("Caelum", "Meiselen", "Engraving Tool"),
    ("Camelopardalis", "Giraffen", "Giraffe"),
    ("Cancer", "Krepsen", "Crab"),
    ("Canes Venatici", "Jakthundene", "Hunting Dogs"),
    ("Canis Major", "Store hund", "Great Dog"),
    ("Canis Minor", "Den lille hund", "Lesser Dog"),
    ("Capricornus", "Steinbukken", "Sea Goat"),
    ("Carina", "Kjølen", "Keel"),
    ("Cassiopeia", "Kassiopeia", "Seated Queen"),
    ("Centaurus", "Kentauren", "Centaur"),
    ("Cepheus", "Kefeus", "King"),
    ("Cetus", "Hvalfisken", "Sea Monster"),
    ("Chamaeleon", "Kameleonen", "Chameleon"),
    ("Circinus", "Passeren", "Compass"),
    ("Columba", "Duen", "Dove"),
    ("Coma Berenices", "Berenikes hår", "Bernices Hair"),
    ("Corona Australis", "Den sørlige krone", "Southern Crown"),
    ("Corona Borealis", "Den nordlige krone", "Northern Crown"),
    ("Corvus", "Ravnen", "Crow"),
    ("Crater", "Begeret", "Cup"),
    ("Crux", "Sørkorset", "Southern Cross"),
    ("Cygnus", "Svanen", "Swan"),
    ("Delphinus", "Delfinen", "Dolphin"),
    ("Dorado", "Gullfisken", "Dolphinfish"),
    ("Draco", "Dragen", "Dragon"),
    ("Equuleus", "Føllet", "Little Horse"),
    ("Eridanus", "Floden", "River"),
    ("Fornax", "Smelteovnen", "Furnace"),
    ("Gemini", "Tvillingene", "Twins"),
    ("Grus", "Tranen", "Crane"),
    ("Hercules", "Herkules", "Hercules"),
    ("Horologium", "Uret", "Clock"),
    ("Hydra", "Vannslangen", "Female Water Snake"),
    ("Hydrus", "Den sørlige vannslangen", "Male Water Snake"),
    ("Indus", "Indianeren", "Indian"),
    ("Lacerta", "Firfislen", "Lizard"),
    ("Leo", "Løven", "Lion"),
    ("Leo Minor", "Den lille løve", "Lesser Lion"),
    ("Lepus", "Haren", "Hare"),
    ("Libra", "Vekten", "Scales"),
    ("Lupus", "Ulven", "Wolf"),
    ("Lynx", "Gaupen", "Lynx"),
    ("Lyra", "Lyren", "Lyre"),
    ("Mensa", "Bordet", "Table Mountain"),
    ("Microscopium", "Mikroskopet", "Microscope"),
    ("Monoceros", "Enhjørningen", "Unicorn"),
    ("Musca", "Fluen", "Fly"),
    ("Norma", "Vinkelhaken", "Carpenters Square"),
    ("Octans", "Oktanten", "Octant"),
    ("Ophiuchus", "Slangebæreren", "Serpent Bearer"),
    ("Orion", "Orion", "Hunter"),
    ("Pavo", "Påfuglen", "Peacock"),
    ("Pegasus", "Pegasus", "Winged Horse"),
    ("Perseus", "Persevs", "Hero"),
    ("Phoenix", "Føniks", "Phoenix"),
    ("Pictor", "Maleren", "Painters Easel"),
    ("Pisces", "Fiskene", "Fishes"),
    ("Piscis Austrinus", "Den sørlige fisken", "Southern Fish"),
    ("Puppis", "Akterstavnen", "Stern"),
    ("Pyxis", "Kompasset", "Compass"),
    ("Reticulum", "Nettet", "Reticle"),
    ("Sagitta", "Pilen", "Arrow"),
    ("Sagittarius", "Skytten", "Archer"),
    ("Scorpius", "Skorpionen", "Scorpion"),
    ("Sculptor", "Billedhuggeren", "Sculptor"),
    ("Scutum", "Skjoldet", "Shield"),
    ("Serpens Caput", "Slangen 1", "Serpent 1"),
    ("Serpens Cauda", "Slangen 2", "Serpent 2"),
    ("Sextans", "Sekstanten", "Sextant"),
    ("Taurus", "Tyren", "Bull"),
    ("Telescopium", "Teleskopet", "Telescope"),
    ("Triangulum", "Triangelet", "Triangle"),
    ("Triangulum Australe", "Det sørlige triangelet", "Southern Triangle"),
    ("Tucana", "Tukanen", "Toucan"),
    ("Ursa Major", "Store bjørn", "Great Bear"),
    ("Ursa Minor", "Lille bjørn", "Lesser Bear"),
    ("Vela", "Seilet", "Sails"),
    ("Virgo", "Jomfruen", "Maiden"),
    ("Volans", "Flygefisken", "Flying Fish"),
    ("Vulpecula", "Reven", "Fox"),
]

# IAU abbreviation of each figure's constellation: the constellation of a
# star that has no Bayer or Flamsteed name in the catalogue (the catalogue
# leaves it blank) is taken from the figure that uses it.
ABBREVIATIONS = {
    'Andromeda': 'And',
    'Antila': 'Ant',
    'Apus': 'Aps',
    'Aquarius': 'Aqr',
    'Aquila': 'Aql',
    'Ara': 'Ara',
    'Aries': 'Ari',
    'Auriga': 'Aur',
    'Bootes': 'Boo',
    'Caelum': 'Cae',
    'Camelopardalis': 'Cam',
    'Cancer': 'Cnc',
    'Canes Venatici': 'CVn',
    'Canis Major': 'CMa',
    'Canis Minor': 'CMi',
    'Capricornus': 'Cap',
    'Carina': 'Car',
    'Cassiopeia': 'Cas',
    'Centaurus': 'Cen',
    'Cepheus': 'Cep',
    'Cetus': 'Cet',
    'Chamaeleon': 'Cha',
    'Circinus': 'Cir',
    'Columba': 'Col',
    'Coma Berenices': 'Com',
    'Corona Australis': 'CrA',
    'Corona Borealis': 'CrB',
    'Corvus': 'Crv',
    'Crater': 'Crt',
    'Crux': 'Cru',
    'Cygnus': 'Cyg',
    'Delphinus': 'Del',
    'Dorado': 'Dor',
    'Draco': 'Dra',
    'Equuleus': 'Equ',
    'Eridanus': 'Eri',
    'Fornax': 'For',
    'Gemini': 'Gem',
    'Grus': 'Gru',
    'Hercules': 'Her',
    'Horologium': 'Hor',
    'Hydra': 'Hya',
    'Hydrus': 'Hyi',
    'Indus': 'Ind',
    'Lacerta': 'Lac',
    'Leo': 'Leo',
    'Leo Minor': 'LMi',
    'Lepus': 'Lep',
    'Libra': 'Lib',
    'Lupus': 'Lup',
    'Lynx': 'Lyn',
    'Lyra': 'Lyr',
    'Mensa': 'Men',
    'Microscopium': 'Mic',
    'Monoceros': 'Mon',
    'Musca': 'Mus',
    'Norma': 'Nor',
    'Octans': 'Oct',
    'Ophiuchus': 'Oph',
    'Orion': 'Ori',
    'Pavo': 'Pav',
    'Pegasus': 'Peg',
    'Perseus': 'Per',
    'Phoenix': 'Phe',
    'Pictor': 'Pic',
    'Pisces': 'Psc',
    'Piscis Austrinus': 'PsA',
    'Puppis': 'Pup',
    'Pyxis': 'Pyx',
    'Reticulum': 'Ret',
    'Sagitta': 'Sge',
    'Sagittarius': 'Sgr',
    'Scorpius': 'Sco',
    'Sculptor': 'Scl',
    'Scutum': 'Sct',
    'Serpens Caput': 'Ser',
    'Serpens Cauda': 'Ser',
    'Sextans': 'Sex',
    'Taurus': 'Tau',
    'Telescopium': 'Tel',
    'Triangulum': 'Tri',
    'Triangulum Australe': 'TrA',
    'Tucana': 'Tuc',
    'Ursa Major': 'UMa',
    'Ursa Minor': 'UMi',
    'Vela': 'Vel',
    'Virgo': 'Vir',
    'Volans': 'Vol',
    'Vulpecula': 'Vul',
}

# Articles whose title carries the "_(constellation)" suffix.
SUFFIXED = set("""Andromeda Aquarius Aquila Ara Aries Auriga Cancer Carina Cassiopeia Cepheus
Columba Corvus Crater Cygnus Draco Eridanus Gemini Grus Hercules Horologium Hydra Indus Leo
Lepus Libra Lupus Lynx Mensa Norma Orion Pavo Pegasus Perseus Phoenix Pisces Sagittarius
Sculptor Scutum Taurus Vela Virgo""".split())

ARTICLE_EXCEPTIONS = {
    "Antila": "/wiki/Antlia",
    "Bootes": "/wiki/Bo%C3%B6tes",
    "Serpens Caput": "/wiki/Serpens",
    "Serpens Cauda": "/wiki/Serpens",
}

# Names of the figure file that differ from the stored names.
FILE_NAMES = {"Antila": "Antlia", "Leo Minor": "LeoMinor"}


def article_path(name):
    if name in ARTICLE_EXCEPTIONS:
        return ARTICLE_EXCEPTIONS[name]
    title = name.replace(" ", "_")
    if name in SUFFIXED:
        title += "_(constellation)"
    return "/wiki/" + title


def field(line, first, last):
    """Bytes first..last (1-based, inclusive) of a fixed-width record."""
    return line[first - 1:last]


def parse_bsc(path):
    stars = {}
    with open(path, encoding="ascii", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n").ljust(197)
            hd_text = field(line, 26, 31).strip()
            ra_h = field(line, 76, 77).strip()
            if not hd_text or not ra_h:
                continue
            hd = int(hd_text)
            if hd in stars:
                continue  # the first record of an HD number is the one used
            hr = int(field(line, 1, 4))
            ra = (int(field(line, 76, 77)) + int(field(line, 78, 79)) / 60.0
                  + float(field(line, 80, 83)) / 3600.0) * 15.0
            sign = -1 if field(line, 84, 84) == "-" else 1
            de = sign * (int(field(line, 85, 86)) + int(field(line, 87, 88)) / 60.0
                         + int(field(line, 89, 90)) / 3600.0)
            vmag = float(field(line, 103, 107))
            bv_text = field(line, 110, 114).strip()
            bv = float(bv_text) if bv_text else 0.0
            pmra_text = field(line, 149, 154).strip()
            pmde_text = field(line, 155, 160).strip()
            flam_text = field(line, 5, 7).strip()
            stars[hd] = {
                "hd": hd,
                "bs": hr,
                "ar": int(round(ra * 100000)),
                "de": int(round(de * 100000)),
                "pmar": int(round(float(pmra_text) * 1000)) if pmra_text else 0,
                "pmde": int(round(float(pmde_text) * 1000)) if pmde_text else 0,
                "mv": int(round(vmag * 100)),
                "b_v": int(round(bv * 100)),
                "cons": field(line, 12, 14).strip(),
                "flam": int(flam_text) if flam_text else 0,
                "bayer": field(line, 8, 11).strip(),
                "sp": field(line, 128, 147).strip(),
            }
    return stars


def parse_figures(path, culture="Western"):
    """[(file name, [('M'|'D', hd), ...]), ...] of one culture."""
    figures = []
    inside = False
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("C "):
                inside = line[2:].strip() == culture
                continue
            if not inside:
                continue
            if line.startswith("# ") and line[2:].strip():
                figures.append((line[2:].strip(), []))
            elif line[:2] in ("M ", "D "):
                if not figures:
                    raise SystemExit("vertex before the first figure: " + line)
                figures[-1][1].append((line[0], int(line[2:])))
    return figures


def c_string(s):
    out = []
    for ch in s:
        if ch in '"\\':
            out.append("\\" + ch)
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_DATA
    out_path = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUT
    stars = parse_bsc(os.path.join(data_dir, "bsc5.dat"))
    figures = parse_figures(os.path.join(data_dir, "constellation-lines-hd.dat"))
    if len(figures) != len(FIGURES):
        raise SystemExit("expected %d figures, found %d" % (len(FIGURES), len(figures)))

    star_rows = []     # blocks following the figure list
    figure_rows = []   # (name, no, en, www, first vertex, size)
    vertex_rows = []   # (hd, ar, de); hd 0 is a pen-up separator
    for (name, name_no, name_en), (file_name, verts) in zip(FIGURES, figures):
        if FILE_NAMES.get(name, name) != file_name:
            raise SystemExit("figure %r does not match %r" % (name, file_name))
        if not verts or verts[0][0] != "M":
            raise SystemExit("figure %r does not start with a move" % name)
        first = len(vertex_rows)
        block = []
        for kind, hd in verts:
            if hd not in stars:
                raise SystemExit("HD %d of %s is not in the catalogue" % (hd, name))
            if kind == "M":
                vertex_rows.append((0, 0, 0))
            s = stars[hd]
            vertex_rows.append((hd, s["ar"], s["de"]))
            if hd not in block:
                block.append(hd)
        for hd in block:
            row = dict(stars[hd])
            if not row["cons"]:
                row["cons"] = ABBREVIATIONS[name]
            star_rows.append(row)
        figure_rows.append((name, name_no, name_en, article_path(name), first, len(vertex_rows) - first))

    lines = []
    w = lines.append
    w("// Generated by tools/gen_star_catalogue.py from the Yale Bright Star Catalogue")
    w("// (5th revised edition) and the \"Western\" constellation figures. Do not edit.")
    w("#include \"astro/generated/sky_catalogue_data.h\"")
    w("")
    w("namespace velmora::catalogue_data {")
    w("")
    w("const StarRow kStarRows[] = {")
    for s in star_rows:
        w("    {%d, %d, %d, %d, %d, %d, %d, %d, %s, %d, %s, %s}," % (
            s["hd"], s["bs"], s["ar"], s["de"], s["pmar"], s["pmde"], s["mv"], s["b_v"],
            c_string(s["cons"]), s["flam"], c_string(s["bayer"]), c_string(s["sp"])))
    w("};")
    w("const int kStarRowCount = %d;" % len(star_rows))
    w("")
    w("const VertexRow kVertexRows[] = {")
    for hd, ar, de in vertex_rows:
        w("    {%d, %d, %d}," % (hd, ar, de))
    w("};")
    w("const int kVertexRowCount = %d;" % len(vertex_rows))
    w("")
    w("const FigureRow kFigureRows[] = {")
    for name, no, en, www, first, size in figure_rows:
        w("    {%s, %s, %s, %s, %d, %d}," % (c_string(name), c_string(no), c_string(en), c_string(www),
                                          first, size))
    w("};")
    w("const int kFigureRowCount = %d;" % len(figure_rows))
    w("")
    w("}  // namespace velmora::catalogue_data")
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("%d figures, %d star records (%d distinct), %d vertices (%d separators)" % (
        len(figure_rows), len(star_rows), len({s["hd"] for s in star_rows}), len(vertex_rows),
        sum(1 for v in vertex_rows if v[0] == 0)))


if __name__ == "__main__":
    main()
