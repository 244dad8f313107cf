/*
 * Implements the catalogue subcommand, which loads the star catalogue into a local SkyCatalogue
 * and prints its totals followed by one line per figure. The totals need a full pass over the
 * figures before the first output, so the list is walked twice.
 */
#include <ostream>

#include "astro/stars.h"
#include "cli/args.h"
#include "cli/commands.h"

namespace velmora::cli {

namespace {
int Catalogue(const Words& words, std::ostream& out) {
    // With no known options, any "--name" word already throws here; the next check catches the
    // positional ones.
    const Args args(words, {});
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");

    SkyCatalogue cat;
    const SkyCatalogueLoad load = LoadSkyCatalogue(cat);
    int vertices = 0, starVertices = 0;
    for (const AST_REC& f : cat.FigureList) {
        vertices += f.Size;
        // Separators have HD 0 and are left out, though Size includes them. Vertices are counted,
        // not distinct stars, so a star drawn twice adds two.
        for (const AST_DATA& v : f.Data) starVertices += v.HD != 0 ? 1 : 0;
    }
    out << load.Status << "\n";
    out << "figures " << FigureCount(cat) << "\n";
    out << "stars " << StarCount(cat) << "\n";
    out << "vertices " << vertices << "\n";
    out << "star vertices " << starVertices << "\n";
    for (const AST_REC& f : cat.FigureList) {
        int stars = 0;
        for (const AST_DATA& v : f.Data) stars += v.HD != 0 ? 1 : 0;
        out << f.Name << "\t" << f.Size << "\t" << stars << "\t" << f.www << "\n";
    }
    return 0;
}

}  // namespace

VELMORA_CLI_COMMAND("catalogue", &Catalogue, "counts of the star catalogue and the constellation figures",
                    "velmora-cli catalogue\n"
                    "  Prints the status line, the counts of figures, stars, vertices and star\n"
                    "  vertices, then one tab-separated line per figure:\n"
                    "  <Latin name> <vertices> <star vertices> <article path>");

}  // namespace velmora::cli
