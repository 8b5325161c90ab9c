/*
 * Builds backdrop widgets for the finding-panel and advice-panel shots from the fixture home's
 * store. load reads the store and the plan-limit readings, works out the Max 5× money and the
 * quarter's findings, and both shots use the result. findingPanels adds the showcase findings and
 * lays every panel out column by column in three columns. advicePanel builds advice from the same
 * findings, or an empty advice, and pads the card layout up to five items.
 */
#include "tests/app/shots/FindingShots.h"

#include "app/models/Money.h"
#include "app/models/Period.h"
#include "app/platform/AppContext.h"
#include "app/screens/findings/AdvicePanel.h"
#include "app/screens/findings/FindingPanel.h"
#include "app/widgets/Backdrop.h"
#include "core/analysis/Analysis.h"
#include "core/findings/FindingRules.h"
#include "core/logs/PlanLimits.h"
#include "core/store/Store.h"

#include <QFile>
#include <QGridLayout>
#include <QVBoxLayout>

namespace plovik::shots {
namespace {

// The analysis offset, the same value the export and fixture-number shots use, so their numbers
// agree.
const FixedOffset kOffset{7200};

// The quarter's findings together with the money whose style they were worded in.
struct Fixture {
    std::vector<Finding> findings;
    Money money;
};

Fixture load(AppContext& context) {
    const std::filesystem::path database = QFile::encodeName(context.folders().data).toStdString() + "/plovik.sqlite";
    Analysis::Settings settings;
    settings.tz = kOffset;
    // The analysis is a local here, because only the findings and the money leave this function.
    const Analysis analysis(Store::init(database)->loadChats(), settings);
    const std::vector<LimitSample> readings = PlanLimits::readSamples(
        QFile::encodeName(context.folders().home).toStdString() + "/.claude/plovik/state/limits.jsonl");
    const Instant now = context.clock().now();
    const std::optional<PlanMoney> planMoney = PlanMoney::make(analysis, Plan::max5, readings, now);
    Fixture fixture;
    // Without a rate from PlanMoney, the money carries only the plan, and findingStyle works from
    // that.
    fixture.money = Money{Plan::max5, planMoney ? std::optional(planMoney->rate()) : std::nullopt};
    // The quarter ending now and the quarter before it, which the findings compare against.
    const PeriodWindows windows = periodWindows(Period::quarter, now);
    fixture.findings =
        allFindings(analysis, windows.current, windows.previous, FindingSettings{}, findingStyle(fixture.money));
    return fixture;
}

// Good news and a long list: what a busy fixture's quarter does not show by itself.
std::vector<Finding> showcase(Instant now) {
    Finding good;
    good.kind = Finding::Kind::heavyStart;
    // Only the tone marks this finding as good news; its kind is the existing heavyStart.
    good.tone = Finding::Tone::good;
    good.title = "Chats start light";
    good.detail = "Your first replies cost no more than they did in the quarter before.";
    good.suggestion = "Keep CLAUDE.md short; it is read at the start of every chat.";

    Finding runaway;
    runaway.kind = Finding::Kind::runaway;
    runaway.title = "Chats that ran for days";
    runaway.detail = "8 chats went past 300 replies.";
    runaway.suggestion = "Close a chat when its task is done.";
    // Eight rows with deliberate gaps: row 2 has no chat and a whole-project name, and row 3 has
    // no time. The other rows are dated i+1 days back, so row 0 is one day ago and row 7 eight
    // days ago, and the reply counts fall from 420 to 350.
    for (int i = 0; i < 8; ++i) {
        Evidence e;
        if (i != 2) e.chat = "chat-" + std::to_string(i);
        e.project = i == 2 ? "-home-me-shop" : "-home-me-Projects-shop-api";
        e.name = i == 2 ? "shop (whole project)" : "Refactor the checkout flow, part " + std::to_string(i + 1);
        if (i != 3) e.t = Instant{now.micros - int64_t{i + 1} * 86'400'000'000};
        e.detail = std::to_string(420 - i * 10) + " replies";
        e.id = "r" + std::to_string(i);
        runaway.evidence.push_back(e);
    }
    return {good, runaway};
}

}  // namespace

std::unique_ptr<QWidget> findingPanels(AppContext& context) {
    Fixture fixture = load(context);
    for (Finding& extra : showcase(context.clock().now())) fixture.findings.push_back(std::move(extra));
    auto host = std::make_unique<Backdrop>();
    auto* grid = new QGridLayout(host.get());
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(16);
    // Rows per column are rounded up so that three columns hold every panel: 7 findings give
    // (7+2)/3 = 3 rows, which fill the columns with 3, 3 and 1 panels.
    const int perColumn = static_cast<int>(fixture.findings.size() + 2) / 3;
    for (size_t i = 0; i < fixture.findings.size(); ++i) {
        auto* panel = new FindingPanel(
            context, fixture.findings[i], fixture.money, [](const QString&) {}, host.get());
        // Panels fill a column from top to bottom before moving on to the next column.
        grid->addWidget(panel, static_cast<int>(i) % perColumn, static_cast<int>(i) / perColumn, Qt::AlignTop);
    }
    // A stretch row below the last panel keeps the panels packed at the top when the host is
    // taller than they need.
    grid->setRowStretch(perColumn, 1);
    // Three equal columns, as wide as the Findings screen's panels on a mid-sized window.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    return host;
}

std::unique_ptr<QWidget> advicePanel(AppContext& context, int columns, bool empty) {
    const Fixture fixture = load(context);
    // With `empty` set, the advice holds only its message and no items.
    Advice advice = empty ? Advice{"Nothing to fix: no habit crossed a threshold in this period.", {}}
                          : buildAdvice(fixture.findings, 5, findingStyle(fixture.money));
    // Fewer than two columns selects the row layout, which gets the overlap note and a 2 where the
    // card layout gets a 1.
    const bool rows = columns < 2;
    // The fixture's quarter gives four items; a fifth without an estimate fills the Dashboard's row and shows the
    // UNKNOWN mark.
    if (!empty && !rows && advice.items.size() < 5)
        advice.items.push_back({Finding::Kind::heavyStart, "Trim what every chat loads at its start",
                                "First replies cost 24% more than before", std::nullopt});
    const std::optional<QString> note =
        rows ? std::optional(QStringLiteral(
                   "Savings overlap (a big comeback is often also a red-line chat), so don't add them up."))
             : std::nullopt;
    auto host = std::make_unique<Backdrop>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(24, 24, 24, 24);
    // The empty callback ignores the kind that a clicked item reports.
    layout->addWidget(new AdvicePanel(
        context, advice, fixture.money, columns, rows ? 2 : 1, note, [](Finding::Kind) {}, host.get()));
    layout->addStretch(1);
    return host;
}

}  // namespace plovik::shots
