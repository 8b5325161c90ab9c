/*
 * Checks the text and layout rules behind a chat's detail page without showing any widget. Each
 * test copies one fixed chat summary and changes only the fields it is about. It then calls one
 * ChatDetailText function (header, promptLines, tiles, layout or body) and compares the strings,
 * tints and flags returned with a table of expected rows. The span helper rebuilds the expected
 * time-and-model line with the same formatter the code uses, so only the model label differs
 * between rows.
 */
#include "app/look/Fonts.h"
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/screens/chats/ChatDetailText.h"
#include "tests/app/support/AppTest.h"

#include <QFontMetrics>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace plovik {

namespace {

using ChatDetailText::Body;
using ChatDetailText::Layout;

// A chat with every number filled in. The project folder's last dash-separated word is what the
// header shows as the project, and the id is that folder followed by the chat id's file name.
ChatSummary summary() {
    ChatSummary chat;
    chat.id = "-home-me-shop/4f1c2a9e.jsonl";
    chat.chatID = "4f1c2a9e";
    chat.project = "-home-me-shop";
    chat.first = Instant{1'785'400'000'000'000};  // 2026-07-30 08:26:40 UTC
    // Ends exactly one hour after it starts: 3,600,000,000 microseconds later.
    chat.last = Instant{chat.first.micros + 3'600'000'000};
    chat.model = "claude-sonnet-5-20260601";
    // Equal counts let the tile test tell the first tile's grouped value, "1,234", from its plain
    // note, "1234 typed messages".
    chat.replies = 1234;
    chat.typedMessages = 1234;
    // Context sizes in tokens, which the tile note rounds to thousands as "Median 90K · started at
    // 18K". The peak equals the 150,000 red line that the tile test passes.
    chat.firstContext = 18'000;
    chat.medianContext = 90'000;
    chat.maxContext = 150'000;
    // The chat's API-equivalent price. On the Pro plan at rate 0.5 the cost tile shows half of it,
    // $0.60.
    chat.usd = 1.2;
    return chat;
}

// The expected span line: first and last time as the code formats them, joined by an en dash, then
// the model label and the chat's id, each part after a middle dot.
QString span(const ChatSummary& chat, const char* model) {
    return formatDateTime(chat.first.micros) + QStringLiteral(" \u2013 ") + formatDateTime(chat.last.micros) +
           QStringLiteral(" · ") + QString::fromUtf8(model) + QStringLiteral(" · -home-me-shop/4f1c2a9e.jsonl");
}

}  // namespace

class ChatDetailTextTest : public QObject {
    Q_OBJECT

private slots:
    // Project and chat id never change. The second line is the quoted prompt, or a title made from
    // file base names when there is no prompt. The third line, "Worked on", appears whenever files
    // were edited. The tooltip lists every edited path as given.
    void headerLinesShowWhatTheChatHas() {
        // line2 is the header's prompt line and line3 its worked-on line; nullopt means that line
        // is left out. modelLabel is what the span shows for the model.
        struct Row {
            const char* name;
            std::optional<std::string> prompt;
            std::vector<std::string> files;
            std::optional<std::string> model;
            std::optional<QString> line2;
            std::optional<QString> line3;
            QString tip;
            const char* modelLabel;
        };
        // In the second row the repeated path shows once in the worked-on line but twice in the
        // tooltip, extensions are dropped, and a missing model reads "unknown model". With seven
        // files, the title names three and counts "+4 more", and the worked-on line names six and
        // adds "+1 more".
        const std::vector<Row> rows = {
            {"title is the chat id",
             std::nullopt,
             {},
             "claude-sonnet-5-20260601",
             std::nullopt,
             std::nullopt,
             {},
             "Sonnet 5 / 5.5"},
            // The title comes from the edited files; the prompt still heads the page, in quotes.
            {"one-word prompt with edited files",
             "Refactor",
             {"src/cart/cart.ts", "src/Checkout.swift", "src/cart/cart.ts"},
             std::nullopt,
             QStringLiteral("\u201CRefactor\u201D"),
             QStringLiteral("Worked on: cart, Checkout"),
             QStringLiteral("src/cart/cart.ts\nsrc/Checkout.swift\nsrc/cart/cart.ts"),
             "unknown model"},
            {"no edited files",
             "Fix the checkout total rounding",
             {},
             "claude-mystery-9",
             QStringLiteral("\u201CFix the checkout total rounding\u201D"),
             std::nullopt,
             {},
             "claude-mystery-9"},
            // Seven files: six names and the count of the rest.
            {"files only",
             std::nullopt,
             {"a.ts", "b.ts", "c.ts", "d.ts", "e.ts", "f.ts", "g.ts"},
             "claude-haiku-4-5",
             QStringLiteral("a, b, c +4 more"),
             QStringLiteral("Worked on: a, b, c, d, e, f +1 more"),
             QStringLiteral("a.ts\nb.ts\nc.ts\nd.ts\ne.ts\nf.ts\ng.ts"),
             "Haiku 4.5"},
        };
        // Each row starts from a fresh summary, so no field set by one row carries into the next.
        for (const Row& row : rows) {
            ChatSummary chat = summary();
            chat.firstPrompt = row.prompt;
            chat.editedFiles = row.files;
            chat.model = row.model;
            const ChatDetailText::Header header = ChatDetailText::header(chat);
            QCOMPARE(header.project, QStringLiteral("shop"));
            QCOMPARE(header.chatID, QStringLiteral("4f1c2a9e"));
            QVERIFY2(header.prompt == row.line2, row.name);
            QVERIFY2(header.workedOn == row.line3, row.name);
            QCOMPARE(header.workedOnTip, row.tip);
            // The span is rebuilt with the row's model label; its time and id parts are the same
            // in every row.
            QCOMPARE(header.span, span(chat, row.modelLabel));
        }
    }

    // The logs' reader keeps a first prompt's first 200 characters: a prompt of that length may go on, so it ends in
    // an ellipsis inside the quotes; one character fewer is the whole prompt. Characters count as the reader counts
    // them, a letter and its accent being one.
    void aPromptAsLongAsTheReaderKeepsEndsInAnEllipsis() {
        // Forty copies of the five-character "word " make exactly 200 characters.
        std::string words;
        while (words.size() < 200) words += "word ";  // the 200th character a space
        // 199 pairs of a letter and a combining accent: 398 code points but 199 characters as the
        // reader counts them, so no ellipsis is added.
        std::string accented;
        for (int i = 0; i < 199; ++i) accented += "e\u0301";
        // A prompt as the reader stored it, cut off mid-word. Its expected form adds an ellipsis
        // after the last kept letter.
        const std::string quorum =
            "Next feedback item: On entiredb (Go, ~2,600 files), I ran: entire graph search --query \"how does quorum "
            "replication work\". The top results were dominated by test workloads (PushQuorumWorkload.Check, Q";
        struct Row {
            const char* name;
            std::string prompt;
            QString shown;
        };
        // Wraps text in left and right curly double quotes, as the header shows a prompt.
        const auto quoted = [](const std::string& text) -> QString {
            return u'\u201C' + QString::fromStdString(text) + u'\u201D';
        };
        // At 200 characters the last one, the space, gives way to the ellipsis: 199 characters are
        // kept, then the ellipsis. At 199 the prompt is quoted whole.
        const std::vector<Row> rows = {
            {"200 characters", words, quoted(words.substr(0, 199) + "\u2026")},
            {"199 characters", words.substr(0, 199), quoted(words.substr(0, 199))},
            {"199 accented letters", accented, quoted(accented)},
            {"a long prompt as the reader kept it", quorum, quoted(quorum + "\u2026")},
        };
        for (const Row& row : rows) {
            ChatSummary chat = summary();
            chat.firstPrompt = row.prompt;
            QVERIFY2(ChatDetailText::header(chat).prompt == row.shown, row.name);
        }
    }

    // A prompt that needs more lines than it is given is cut on the last with an ellipsis, inside its closing quote;
    // every line fits the width, and a prompt that fits is left whole.
    void promptLinesCutInsideTheClosingQuote() {
        // The header's prompt font. The metrics measure each returned line the same way the cut
        // does.
        const QFont font = Fonts::ui(17, Fonts::Weight::semibold);
        const QFontMetrics metrics(font);
        QString words;
        // Six trimmed copies of the sentence are more than two lines at 320 pixels, which is why
        // the "words" rows expect an ellipsis.
        for (int i = 0; i < 6; ++i) words += QStringLiteral("Make the checkout total round to cents ");
        words = words.trimmed();
        const QString quote = QStringLiteral("\u201D");
        struct Row {
            const char* name;
            QString prompt;
            int lines;
            QString ending;
        };
        // A short quoted prompt fits on one line and keeps its closing quote. Long quoted text,
        // with spaces or as one unbroken token, is cut on the second line with the ellipsis before
        // the quote. Unquoted text, as a title is, ends in a bare ellipsis.
        const std::vector<Row> rows = {
            {"fits", QStringLiteral("\u201CRound the totals\u201D"), 1, QStringLiteral("totals\u201D")},
            {"words", u'\u201C' + words + quote, 2, QStringLiteral("\u2026\u201D")},
            {"one unbroken token", u'\u201C' + QStringLiteral("a1b2c3d4e5f6").repeated(20) + quote, 2,
             QStringLiteral("\u2026\u201D")},
            {"a title, without quotes", words, 2, QStringLiteral("\u2026")},
        };
        constexpr int kWidth = 320;
        for (const Row& row : rows) {
            // Asks for at most two lines at 320 pixels; lines come back separated by newlines.
            const QString shown = ChatDetailText::promptLines(row.prompt, font, kWidth, 2);
            const QStringList lines = shown.split(u'\n');
            QVERIFY2(lines.size() == row.lines, qPrintable(shown));
            QVERIFY2(shown.endsWith(row.ending), qPrintable(shown));
            // The first four characters must survive, so only the end is cut.
            QVERIFY2(shown.startsWith(row.prompt.left(4)), qPrintable(shown));
            // Every line, the ellipsis and quote included, must fit the width, even when the
            // unbroken token has to be split inside itself.
            for (const QString& line : lines) QVERIFY2(metrics.horizontalAdvance(line) <= kWidth, qPrintable(line));
        }
    }

    // Direction marks (isolates, embeddings and overrides) in the project, prompt, file names and
    // model are removed from every header text. The rest keeps its order, so the project still
    // reads "shop".
    void headerTextsComeWithoutBidiControls() {
        ChatSummary chat = summary();
        chat.project = "-home-me-\u2067shop\u2069";
        chat.firstPrompt = "RTL \u202eevil.exe\u202c is the prompt";
        chat.editedFiles = {"src/\u202dcart.ts"};
        chat.model = "claude-\u202emystery";
        const ChatDetailText::Header header = ChatDetailText::header(chat);
        QCOMPARE(header.project, QStringLiteral("shop"));
        QCOMPARE(header.prompt, std::optional<QString>(QStringLiteral("\u201CRTL evil.exe is the prompt\u201D")));
        QCOMPARE(header.workedOn, std::optional<QString>(QStringLiteral("Worked on: cart")));
        QVERIFY2(header.span.contains(QStringLiteral(" · claude-mystery · ")), qPrintable(header.span));
    }

    // The four tiles are replies, peak context, cost and comebacks. The comebacks here are 1234,
    // with 250,000 re-saved tokens costing $0.50.
    void tilesFollowTheRedLineAndThePlan() {
        ChatSummary chat = summary();
        chat.comebacks = {1234, 250'000, 0.5};
        // The first call uses the API plan, with the peak exactly at the 150,000 red line.
        std::array<MetricTileSpec, 4> tiles = ChatDetailText::tiles(chat, 150'000, Money{Plan::api, std::nullopt});
        QCOMPARE(tiles[0].value, QStringLiteral("1,234"));
        QCOMPARE(tiles[0].note, QStringLiteral("1234 typed messages"));
        QCOMPARE(tiles[1].tint, Palette::accentGreen);  // equal to the red line is not over it
        QCOMPARE(tiles[1].note, QStringLiteral("Median 90K · started at 18K"));
        QCOMPARE(tiles[2].value, QStringLiteral("$1.20"));
        QCOMPARE(tiles[3].value, QStringLiteral("1234"));
        QCOMPARE(tiles[3].note, QStringLiteral("250K re-saved · $0.50"));

        // One token past the red line turns the tint red, and with no median the note shows a
        // dash. On Pro at rate 0.5, $1.20 shows as $0.60 and the $0.50 re-save as $0.25.
        chat.maxContext = 150'001;
        chat.medianContext.reset();
        tiles = ChatDetailText::tiles(chat, 150'000, Money{Plan::pro, 0.5});
        QCOMPARE(tiles[1].tint, Palette::accentRed);
        QCOMPARE(tiles[1].note, QStringLiteral("Median — · started at 18K"));
        QCOMPARE(tiles[2].value, QStringLiteral("$0.60"));
        QCOMPARE(tiles[3].note, QStringLiteral("250K re-saved · $0.25"));
    }

    // The cost tile's value and note for each mix of plan, helpers and background spend.
    void costNoteJoinsItsParts() {
        struct Row {
            const char* name;
            Money money;
            std::optional<double> usd;
            int64_t helpers;
            double helperUSD;
            double background;
            QString value;
            QString note;
        };
        // API value $1.65 = $1.20 chat + $0.45 helpers. Background of $0.0049 rounds under a cent
        // and is left out; $0.005 rounds up to $0.01 and is shown. On Pro at rate 0.5, $1.20 +
        // $0.80 = $2.00 API-equivalent, so the tile shows $1.00. Without a rate or a price the
        // value is a dash.
        const std::vector<Row> rows = {
            {"api alone", Money{Plan::api, std::nullopt}, 1.2, 0, 0, 0, QStringLiteral("$1.20"),
             QStringLiteral("API-equivalent")},
            {"api, helpers and background", Money{Plan::api, std::nullopt}, 1.2, 2, 0.45, 0.02, QStringLiteral("$1.65"),
             QStringLiteral("$1.20 chat + $0.45 in 2 helpers · API-equivalent · plus $0.02 background Haiku")},
            {"background just under a half cent", Money{Plan::api, std::nullopt}, 1.2, 0, 0, 0.0049,
             QStringLiteral("$1.20"), QStringLiteral("API-equivalent")},
            {"background of a half cent", Money{Plan::api, std::nullopt}, 1.2, 0, 0, 0.005, QStringLiteral("$1.20"),
             QStringLiteral("API-equivalent · plus $0.01 background Haiku")},
            {"one helper, Pro with a rate", Money{Plan::pro, 0.5}, 1.2, 1, 0.8, 0, QStringLiteral("$1.00"),
             QStringLiteral("5.0% of your Pro month · $0.60 chat + $0.40 in 1 helper · $2.00 API-equivalent")},
            {"Pro without a rate", Money{Plan::pro, std::nullopt}, 1.2, 0, 0, 0.5, QStringLiteral("—"),
             QStringLiteral(
                 "No use in the last 90 days to measure your Pro month by, so its $ can't be shown. To see them, "
                 "show money as API equivalent in Settings \u203a Money and prices.") +
                 QStringLiteral(" · $1.20 API-equivalent · plus — background Haiku")},
            {"Pro, no price", Money{Plan::pro, 0.5}, std::nullopt, 0, 0, 0, QStringLiteral("—"),
             QStringLiteral("— API-equivalent")},
        };
        for (const Row& row : rows) {
            ChatSummary chat = summary();
            chat.usd = row.usd;
            chat.helpers = row.helpers;
            chat.helperUSD = row.helperUSD;
            chat.backgroundUSD = row.background;
            const std::array<MetricTileSpec, 4> tiles = ChatDetailText::tiles(chat, 150'000, row.money);
            QVERIFY2(tiles[2].value == row.value, row.name);
            // Prints the row's name and actual note first, since QCOMPARE alone would not say
            // which row failed.
            if (tiles[2].note != row.note) qWarning() << row.name << tiles[2].note;
            QCOMPARE(tiles[2].note, row.note);
        }
    }

    // The expected Layout holds, in order, whether images show, whether helpers show and whether
    // the two share a row.
    void imagesAndHelpersSitSideBySideOnlyWhenWideAndBothShow() {
        struct Row {
            int width;
            bool images;
            bool helpers;
            Layout expected;
        };
        const std::vector<Row> rows = {
            {1299, true, true, {true, true, false}},     {1300, true, true, {true, true, true}},
            {1600, true, false, {true, false, false}},   {1600, false, true, {false, true, false}},
            {1000, false, false, {false, false, false}},
        };
        // 1299 against 1300 pins the threshold. One panel alone is never side by side, even at
        // 1600.
        for (const Row& row : rows) QCOMPARE(ChatDetailText::layout(row.width, row.images, row.helpers), row.expected);
    }

    // The page reads until a run for its current chat answers, whatever it showed before: another chat's tiles never
    // stand in for the chat being read.
    void readingUntilTheCurrentChatsRunHasAnswered() {
        // The first argument is whether a detail is in hand and the second whether the current
        // chat's run has answered. A detail without an answer still reads as loading, and an
        // answer without a detail is not found.
        QCOMPARE(ChatDetailText::body(false, false), Body::loading);
        QCOMPARE(ChatDetailText::body(true, false), Body::loading);
        QCOMPARE(ChatDetailText::body(false, true), Body::notFound);
        QCOMPARE(ChatDetailText::body(true, true), Body::detail);
    }
};

PLOVIK_APP_TEST(ChatDetailTextTest);

}  // namespace plovik

#include "ChatDetailTextTest.moc"
