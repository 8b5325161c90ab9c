// The report export over the benchmarks' store (PLOVIK_STORE: a copy of make_store's 1-million-reply store; without
// it a small generated corpus): building the all-time report from the analysis, and laying its HTML out into PDF
// pages written to a file. Both run on the pool in the app, off the GUI thread; these are the times a press of
// "Export…" waits for them.
//
//   PLOVIK_STORE=/tmp/copy.sqlite taskset -c 3 build/release/bench/export_bench --benchmark_min_time=3

#include "app/look/Fonts.h"
#include "app/screens/export/PdfWriter.h"
#include "app/screens/export/ReportExport.h"
#include "bench/corpus/BenchStore.h"
#include "core/analysis/Analysis.h"
#include "core/findings/FindingRules.h"
#include "core/store/Store.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace plovik;

// The all-time inputs of the store's analysis, "now" just after its last reply, in plain API dollars.
const ReportExport::ReportInputs& inputs() {
    static const ReportExport::ReportInputs made = [] {
        auto analysis =
            std::make_shared<const Analysis>(bench::openStore("export")->loadChats(), bench::benchSettings());
        ReportExport::ReportInputs in;
        in.label = ReportExport::periodLabel(QStringLiteral("All time"));
        in.money = Money{Plan::api, std::nullopt};
        in.findings = allFindings(*analysis, {}, std::nullopt, FindingSettings{}, findingStyle(in.money));
        in.moneyNote = ReportExport::moneyNote(Plan::api, std::nullopt);
        in.now = Instant{analysis->span()->second.micros + 1};
        in.analysis = std::move(analysis);
        return in;
    }();
    return made;
}

void buildReport(benchmark::State& state) {
    const ReportExport::ReportInputs& in = inputs();
    for (auto _ : state) benchmark::DoNotOptimize(ReportExport::makeReport(in));
}
BENCHMARK(buildReport)->Unit(benchmark::kMillisecond);

void writePdf(benchmark::State& state) {
    const std::string html = ReportExport::makeReport(inputs())->html();
    const QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath(QStringLiteral("report.pdf")).toStdString();
    for (auto _ : state) ReportExport::writePDF(html, "Plovik report", file);
    state.counters["html_bytes"] = static_cast<double>(html.size());
    state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(writePdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    Fonts::loadAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
