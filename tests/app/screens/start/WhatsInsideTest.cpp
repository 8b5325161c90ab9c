/*
 * Tests the start screen's breakdown of a chat's first reply. StartupLoad parts become Slices
 * through slices(), and pieceWidths, total, shareText and pieceText turn those Slices into bar
 * geometry and text. Other cases check which chat is shown for a picked project, which picker
 * suits a project count, and the headline over the bar. The last case turns instruction-file size
 * history into Points, then into a chart spec with one series per shortened file name. Each case
 * builds its inputs with the local helpers or the shared analysis fixtures and compares them with
 * worked numbers.
 */
#include "app/look/Palette.h"
#include "app/screens/start/WhatsInside.h"
#include "tests/app/support/AppTest.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace plovik {

namespace {

using Kind = StartupLoad::Kind;
using namespace WhatsInside;

// Wraps the given parts in an otherwise default StartupLoad, so each case states only its parts.
StartupLoad load(std::vector<StartupLoad::Part> parts) {
    StartupLoad out;
    out.parts = std::move(parts);
    return out;
}

std::vector<int64_t> tokensOf(const std::vector<Slice>& slices) {
    std::vector<int64_t> out;
    for (const Slice& slice : slices) out.push_back(slice.tokens);
    return out;
}

QStringList labelsOf(const std::vector<Slice>& slices) {
    QStringList out;
    for (const Slice& slice : slices) out << slice.label;
    return out;
}

// A Slice whose id and label are both "x", so only its token count matters to the width cases
// below.
Slice slice(int64_t tokens) {
    return Slice{"x", QStringLiteral("x"), tokens, Palette::accentBlue};
}

// One history entry: the instant the fixtures parse from an ISO text, with the file's size in
// characters.
Analysis::FileSize size(const char* iso, int64_t chars) {
    return {testing::at(iso), chars};
}

}  // namespace

class WhatsInsideTest : public QObject {
    Q_OBJECT

private slots:
    // Expected tokens are characters divided by four, rounded down: 3 gives 0, 800 gives 200 and
    // 4000 gives 1000. So 2400 are itemised, and a first reply of 5000 leaves 2600 for the
    // remainder, which is 52% of the total.
    void slicesRunLargestFirstThenWhatIsNotItemised() {
        // 9,603 characters: 2,400 tokens itemised.
        const StartupLoad parts = load({{Kind::session, "", 3},
                                        {Kind::systemPrompt, "", 4000},
                                        {Kind::skills, "", 800},
                                        {Kind::mcpTools, "github", 4000},
                                        {Kind::instructionFile, "/home/me/shop/CLAUDE.md", 800}});
        // The instruction file is labelled by its last two path components, shown here as
        // Shop/CLAUDE.md. The session part comes last because it has no tokens.
        const QStringList labels =
            QStringLiteral("System prompt|MCP tools (github)|Skill list|Shop/CLAUDE.md|Session details").split(u'|');

        // Equal sizes keep the load's order; the remainder comes last, even as the largest slice.
        std::vector<Slice> all = slices(parts, 5000);
        QCOMPARE(labelsOf(all), labels + QStringList{restLabel()});
        QCOMPARE(tokensOf(all), (std::vector<int64_t>{1000, 1000, 200, 200, 0, 2600}));
        // The id is the kind's name, a bar, then the part's detail, which is empty here.
        QCOMPARE(all.front().id, std::string("systemPrompt|"));
        QCOMPARE(all[1].colour, Palette::accentPurple);
        QCOMPARE(all.back().id, std::string("rest"));
        // The remainder is drawn in a faded tertiary colour, not in one of the accents the
        // itemised parts get.
        QCOMPARE(all.back().colour, Palette::faded(Palette::textTertiary, 0.35));
        QCOMPARE(total(all), int64_t{5000});
        QCOMPARE(shareText(all.back().tokens, total(all)), QStringLiteral("52%"));
        // 1000 tokens print as 1.0K, which keeps one decimal even when it is zero.
        QCOMPARE(pieceText(all[1]), QStringLiteral("MCP tools (github): 1.0K"));

        // A first reply no larger than the estimate leaves nothing over.
        for (const int64_t context : {2400, 100}) QCOMPARE(labelsOf(slices(parts, context)), labels);
    }

    // Parts under 4 characters and an empty first reply: nothing to share out, yet every piece shows.
    void allZeroSlicesKeepTheirPieces() {
        // 3 and 2 characters both round down to 0 tokens, and a context of 0 adds no remainder
        // slice.
        const std::vector<Slice> zero = slices(load({{Kind::systemPrompt, "", 3}, {Kind::skills, "", 2}}), 0);
        QCOMPARE(tokensOf(zero), (std::vector<int64_t>{0, 0}));
        // total gives 1, not 0, when every slice is empty, so shareText below gets a nonzero
        // divisor and reports 0%.
        QCOMPARE(total(zero), int64_t{1});
        // Each piece keeps the minimum width of 2 even with no tokens to share.
        QCOMPARE(pieceWidths(zero, 300), (std::vector<double>{2, 2}));
        QCOMPARE(shareText(zero[0].tokens, total(zero)), QStringLiteral("0%"));
    }

    // Expected widths are the bar less 2 per piece, shared by tokens, with 2 as the floor. For
    // example, 408 − 4 = 404 split 3:1 gives 303 and 101, and a single piece in 50 gets 48.
    void piecesShareTheBarLessTheirGaps() {
        struct Case {
            const char* name;
            std::vector<Slice> slices;
            double width;
            std::vector<double> widths;
        };
        // In the sliver case, 100 × 1/1001 is about 0.1, which is raised to 2 while the large
        // piece keeps its exact share. The widths then add up to more than the 100 available.
        const std::vector<Case> cases = {
            {"two", {slice(300), slice(100)}, 408, {303, 101}},
            {"a sliver", {slice(1000), slice(1)}, 104, {100.0 * 1000 / 1001, 2}},
            {"one", {slice(7)}, 50, {48}},
        };
        for (const Case& c : cases) {
            const std::vector<double> widths = pieceWidths(c.slices, c.width);
            QCOMPARE(widths.size(), c.widths.size());
            // qFuzzyCompare absorbs the rounding in 100.0 × 1000 / 1001, and the case name labels
            // any failure.
            for (size_t i = 0; i < widths.size(); ++i) QVERIFY2(qFuzzyCompare(widths[i], c.widths[i]), c.name);
        }
    }

    void shownEntryFollowsThePickedProjectElseTheNewest() {
        std::vector<ChatLog> chats = {testing::chatAt("-home-me-shop/a.jsonl"), testing::chatAt("-home-me-api/b.jsonl")};
        // Each pair points into chats, so that vector must not grow or move while starts is in
        // use.
        const std::vector<Analysis::StartPair> starts = {{&chats[0], &chats[0].startup}, {&chats[1], &chats[1].startup}};
        QCOMPARE(shownEntry(starts, std::nullopt), std::optional<size_t>(0));
        // A pick that matches a chat's project selects that chat. With no pick, or a pick that
        // matches none, index 0 is shown, and with no chats there is nothing to show.
        QCOMPARE(shownEntry(starts, std::string("-home-me-api")), std::optional<size_t>(1));
        QCOMPARE(shownEntry(starts, std::string("-home-me-gone")), std::optional<size_t>(0));
        QCOMPARE(shownEntry({}, std::string("-home-me-api")), std::optional<size_t>());
    }

    // Segments while they fit in a row, a drop-down past a handful of projects, nothing with one to choose from.
    void pickerTurnsIntoADropDownPastAHandful() {
        const struct {
            size_t projects;
            Picker picker;
        } cases[] = {{0, Picker::none},     {1, Picker::none},         {2, Picker::segments},
                     {5, Picker::segments}, {6, Picker::dropDown},     {421, Picker::dropDown}};
        // Two to five projects get segments and six or more a drop-down; the count labels a
        // failing case.
        for (const auto& c : cases) QVERIFY2(pickerFor(c.projects) == c.picker, std::to_string(c.projects).c_str());
    }

    void headlineNamesTheChatAndWhatIsItemised() {
        // Input 3, read 20000 and write 1000 add up to 21003, which the headline shows as 21K. The
        // 9200-character system prompt is 2300 tokens, shown as 2.3K itemised.
        ChatLog chat = testing::chatAt("-home-me-shop/a.jsonl",
                                       {testing::R(testing::at("2026-07-30T10:00:00Z")).input(3).read(20000).write(1000)});
        chat.startup = load({{Kind::systemPrompt, "", 9200}});
        const Headline headline = WhatsInside::headline({&chat, &chat.startup});
        QCOMPARE(headline.number, QStringLiteral("21K"));
        // The caption names the project as shop, the end of -home-me-shop, along with the reply's
        // day.
        QCOMPARE(headline.caption, QStringLiteral("first reply of the newest chat in shop, Jul 30 \u00b7 2.3K itemised"));
    }

    // Two paths whose last two components agree draw one line, through both paths' points in time order; labels
    // keep their case.
    void filesSharingALabelShareASeries() {
        const std::map<std::string, std::vector<Analysis::FileSize>> history = {
            {"/home/me/shop/CLAUDE.md", {size("2026-07-01T10:00:00Z", 4000), size("2026-07-20T10:00:00Z", 4400)}},
            {"/home/me/.claude/memory/MEMORY.md", {size("2026-07-05T10:00:00Z", 801)}},
            {"/srv/shop/CLAUDE.md", {size("2026-07-10T10:00:00Z", 6000)}},
        };
        // Points are ordered by path, then by entry: memory first, then the two /home shop
        // entries, then /srv. Tokens are characters over four, so 801 gives 200.
        const std::vector<Point> all = points(history);
        QCOMPARE(all.size(), size_t{4});
        QCOMPARE(all[0].id, std::string("/home/me/.claude/memory/MEMORY.md#0"));
        QCOMPARE(all[0].file, QStringLiteral("memory/MEMORY.md"));
        QCOMPARE(all[0].tokens, int64_t{200});
        QCOMPARE(all[2].id, std::string("/home/me/shop/CLAUDE.md#1"));
        // seconds holds whole seconds, taken from the instant's microseconds by integer division.
        QCOMPARE(all[2].seconds, static_cast<double>(testing::at("2026-07-20T10:00:00Z").micros / 1'000'000));

        const charts::ChartSpec spec = chart(all);
        QCOMPARE(spec.marks.size(), size_t{4});  // a line and its points per series
        const auto& memory = std::get<charts::LineMark>(spec.marks[0]);
        const auto& claude = std::get<charts::LineMark>(spec.marks[2]);
        QCOMPARE(memory.name, QStringLiteral("memory/MEMORY.md"));
        QCOMPARE(memory.colour, Palette::accentBlue);
        QCOMPARE(claude.name, QStringLiteral("shop/CLAUDE.md"));
        QCOMPARE(claude.colour, Palette::accentGreen);
        QCOMPARE(claude.interpolation, charts::Interpolation::StepEnd);
        // The shop/CLAUDE.md series merges both paths in time order: 4000 characters on Jul 1,
        // 6000 from /srv on Jul 10 and 4400 on Jul 20, each divided by four.
        QCOMPARE(claude.ys, (std::vector<double>{1000, 1500, 1100}));
        const auto& dots = std::get<charts::PointMark>(spec.marks[3]);
        QCOMPARE(dots.points.size(), size_t{3});
        QCOMPARE(dots.points[0].area, 14.0);
        QVERIFY(spec.legend.shown);
        // Only the value axis draws grid lines.
        QVERIFY(!spec.x.grid && spec.y.grid);
        QCOMPARE(spec.x.label(static_cast<double>(testing::at("2026-07-20T10:00:00Z").micros / 1'000'000)),
                 QStringLiteral("20 Jul"));
        // The legend names a file without the bidirectional controls of its folder's name.
        const std::vector<Point> reversed = points({{"/srv/\u202eshop/CLAUDE.md", {size("2026-07-10T10:00:00Z", 6000)}}});
        QCOMPARE(reversed.front().file, QStringLiteral("shop/CLAUDE.md"));
    }
};

PLOVIK_APP_TEST(WhatsInsideTest);

}  // namespace plovik

#include "WhatsInsideTest.moc"
