// Frame time of the globe at 1280 x 800 and the oval mesh rebuild.
// Needs a display: run as `xvfb-run -a build/bench/globe/bench_globe`
// (LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software renderer).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "astro/bodies.h"
#include "astro/stars.h"
#include "astro/timescales.h"
#include "common/datetime.h"
#include "globe/globeview.h"
#include "ovals/ovals.h"

using namespace velmora;

namespace {

QApplication* App() {
    static int argc = 1;
    static char name[] = "bench_globe";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : new QApplication(argc, argv);
    return app;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<GlobeView> view;
    Fixture() {
        SkyCatalogue cat;
        LoadSkyCatalogue(cat);
        view = std::make_unique<GlobeView>();
        view->resize(1280, 800);
        view->show();
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        view->InstallTextures(dir.path(), &cat);
        const TDateTime t = EncodeDateTime(2026, 12, 14, 14, 0, 0);
        Ephemeris eph;
        UpdateBodies(eph, t);
        const long double gst = GreenwichSiderealTimeDeg(JulianDate(t));
        view->SetSky(eph, t, gst, eph.Bodies[kSun].RA, eph.Bodies[kSun].DEC);
        view->PlaceSolarSystem(eph, gst, eph.Bodies[kSun].RA, eph.Bodies[kSun].DEC, t);
        view->SetStation("Tromso", 69.65, 18.96, -14);
        OvalState st;
        GeomagneticFrame frame;
        MakeSoraasOvals(st, OvalInputs{4, gst, eph.Bodies[kSun].RA}, frame, view->OvalMeshes());
        view->SetStartupDone(true);
        const FlyToStops s = FlyToStopValues(69.65, 18.96, -14);
        view->Rig() = CameraRig{s.RotationX, s.RotationY, -14};
        view->RenderNow();  // uploads textures and buffers
    }
};

void BM_GlobeFrame1280x800(benchmark::State& state) {
    if (!App()) {
        state.SkipWithError("no display");
        return;
    }
    Fixture f;
    // The samples the view's framebuffer really has (4 unless
    // VELMORA_GL_SAMPLES says otherwise).
    int samples = 0;
    f.view->makeCurrent();
    auto* gl = f.view->context()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, f.view->defaultFramebufferObject());
    gl->glGetIntegerv(GL_SAMPLES, &samples);
    f.view->doneCurrent();
    state.SetLabel(QString("%1x%2, %3 samples, %4")
                       .arg(f.view->width())
                       .arg(f.view->height())
                       .arg(std::max(samples, 0))
                       .arg(f.view->GlInfo())
                       .toStdString());
    for (auto _ : state) {
        f.view->Rig().RotationY += 0.1;  // a drag step per frame
        f.view->RenderNow();
    }
}
// The software renderer draws on its own threads: the wall-clock time is
// the frame time (the CPU column counts only this thread). Five runs of 40
// frames, reported by their median: on a shared machine single runs
// scatter by a third.
BENCHMARK(BM_GlobeFrame1280x800)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_OvalMeshesStarkov(benchmark::State& state) {
    OvalState st;
    GeomagneticFrame frame;
    MakeStarkovOvals(st, OvalInputs{4, 100, 250}, frame);
    for (auto _ : state) {
        OvalBandMeshes n = BuildOvalBandMeshes(st.ElectronNorth);
        OvalBandMeshes s = BuildOvalBandMeshes(st.ElectronSouth);
        benchmark::DoNotOptimize(n.Band.Vertices.data());
        benchmark::DoNotOptimize(s.Cusp.Indices.data());
    }
}
BENCHMARK(BM_OvalMeshesStarkov);

}  // namespace
