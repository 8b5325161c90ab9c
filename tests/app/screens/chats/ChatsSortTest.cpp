/*
 * Checks how ChatsSort orders and filters the chat list. mainChats drops helper chats, sortRows
 * filters by a raw project key and orders by the chosen key and direction, and chips counts main
 * chats per project. Each row's Money comes from a MoneyFor callback; listing builds that callback
 * from a per-chat rate table and a plan. The tests also cover how choosing a header picks the next
 * sort, how the sort is stored in preferences, and the column titles. Each test builds its own
 * summaries, so none depends on another.
 */
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/chats/ChatsListing.h"
#include "app/screens/chats/ChatsSort.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace plovik {

namespace {

using ChatsSort::Sort;
using ChatsSort::SortKey;

// Builds a minimal main chat whose id and chatID are the same string. The first prompt embeds the
// id, so prompts differ between chats.
ChatSummary chat(std::string id, std::string project = "-home-me-shop") {
    ChatSummary summary;
    summary.id = id;
    summary.chatID = id;
    summary.project = std::move(project);
    summary.firstPrompt = "Chat " + id + " does its work";
    return summary;
}

// Reduces rows to their chat ids, so a whole order can be compared at once.
std::vector<std::string> idsOf(const std::vector<ChatsSort::Row>& rows) {
    std::vector<std::string> ids;
    for (const ChatsSort::Row& row : rows) ids.push_back(row.chat->id);
    return ids;
}

// Gives every chat the same plan and rate, whatever the chat.
ChatsSort::MoneyFor plan(Plan plan, std::optional<double> rate) {
    return [plan, rate](const ChatSummary&) { return Money{plan, rate}; };
}

}  // namespace

class ChatsSortTest : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowTheKeyAndMirrorWhenDescending() {
        std::vector<ChatSummary> chats;
        const auto add = [&chats](std::string id, std::string prompt, int64_t replies, int64_t last) -> ChatSummary& {
            ChatSummary& c = chats.emplace_back(chat(std::move(id)));
            c.firstPrompt = std::move(prompt);
            c.replies = replies;
            c.last = Instant{last};
            return c;
        };
        add("a", "fix the x10 rendering path", 5, 30);
        add("b", "fix the x2 rendering path", 5, 10);
        add("c", "Build the parser from scratch", 9, 20);
        add("d", "another small task for us", 1, 40);
        // The helper has the most replies and the newest reply, so it would lead several of these
        // orders if it were kept. Every expected list leaves it out, because mainChats drops it.
        ChatSummary& helper = add("h", "a helper chat's own prompt", 99, 50);
        helper.isHelper = true;
        const std::vector<const ChatSummary*> main = ChatsSort::mainChats(chats);

        struct Row {
            const char* name;
            Sort sort;
            std::vector<std::string> ids;
        };
        // Sort{} orders by last reply: d 40, a 30, c 20, b 10. Ascending replies puts d (1) first
        // and c (9) last, with a and b tied at 5. Chat order compares prompts: "another" < "Build"
        // < "fix the x2" < "fix the x10".
        const std::vector<Row> rows = {
            {"default: last reply, newest first", Sort{}, {"d", "a", "c", "b"}},
            // Equal replies keep the model's order ascending and come reversed descending.
            {"replies ascending", {SortKey::replies, true}, {"d", "a", "b", "c"}},
            {"replies descending", {SortKey::replies, false}, {"c", "b", "a", "d"}},
            // Digits by value, letters without case: "x2" before "x10", "a…" before "B…".
            {"chat ascending", {SortKey::chat, true}, {"d", "c", "b", "a"}},
        };
        for (const Row& row : rows)
            QVERIFY2(idsOf(ChatsSort::sortRows(main, std::nullopt, row.sort, plan(Plan::api, std::nullopt))) == row.ids,
                     row.name);
    }

    void projectsWithOneNameSortByLastReplyBothWays() {
        // The keys "-home-me-work-shop" and "-home-you-shop" sort together under the one name
        // shop, ahead of zed. Within that name they go by last reply: old 10, mid 20, new 30.
        // Descending reverses the whole list, not only the names.
        std::vector<ChatSummary> chats = {chat("old", "-home-me-work-shop"), chat("new", "-home-you-shop"),
                                          chat("zed", "-home-me-zed"), chat("mid", "-home-me-work-shop")};
        chats[0].last = Instant{10};
        chats[1].last = Instant{30};
        chats[2].last = Instant{5};
        chats[3].last = Instant{20};
        const std::vector<const ChatSummary*> main = ChatsSort::mainChats(chats);
        const auto money = plan(Plan::api, std::nullopt);
        QCOMPARE(idsOf(ChatsSort::sortRows(main, std::nullopt, {SortKey::project, true}, money)),
                 (std::vector<std::string>{"old", "mid", "new", "zed"}));
        QCOMPARE(idsOf(ChatsSort::sortRows(main, std::nullopt, {SortKey::project, false}, money)),
                 (std::vector<std::string>{"zed", "new", "mid", "old"}));
        // A raw key filters: the other "shop" stays out.
        QCOMPARE(idsOf(ChatsSort::sortRows(main, std::string("-home-you-shop"), {SortKey::project, true}, money)),
                 (std::vector<std::string>{"new"}));
    }

    void medianAndDollarsCountWhatIsMissingAsZero() {
        std::vector<ChatSummary> chats = {chat("priced"), chat("no median"), chat("helpers only")};
        chats[0].medianContext = 10;
        chats[0].usd = 1.0;
        chats[1].usd = 0.5;
        chats[2].medianContext = 5;
        chats[2].helperUSD = 40;  // no price of its own: sorts as 0 whatever its helpers cost
        const std::vector<const ChatSummary*> main = ChatsSort::mainChats(chats);
        // A missing median counts as 0, so "no median" comes before the 5 and the 10.
        QCOMPARE(idsOf(ChatsSort::sortRows(main, std::nullopt, {SortKey::median, true}, plan(Plan::api, {}))),
                 (std::vector<std::string>{"no median", "helpers only", "priced"}));
        // The chat with no price comes first, ahead of 0.5 and 1.0.
        QCOMPARE(idsOf(ChatsSort::sortRows(main, std::nullopt, {SortKey::usd, true}, plan(Plan::api, {}))),
                 (std::vector<std::string>{"helpers only", "no median", "priced"}));
        // Pro without a rate: every chat is worth 0, so the model's order stands.
        QCOMPARE(idsOf(ChatsSort::sortRows(main, std::nullopt, {SortKey::usd, true}, plan(Plan::pro, {}))),
                 (std::vector<std::string>{"priced", "no median", "helpers only"}));

        ChatSummary summary = chat("x");
        summary.usd = 2;
        summary.helperUSD = 1;
        // The sort value adds the chat's own dollars and its helpers': 2 + 1 = 3 on the API plan.
        // With a rate of 0.25 it becomes 3 × 0.25 = 0.75, and without a rate it is 0.
        QCOMPARE(ChatsSort::usdSortValue(summary, Money{Plan::api, std::nullopt}), 3.0);
        QCOMPARE(ChatsSort::usdSortValue(summary, Money{Plan::max5, 0.25}), 0.75);
        QCOMPARE(ChatsSort::usdSortValue(summary, Money{Plan::max5, std::nullopt}), 0.0);
    }

    void chooseSortFlipsOrStartsANewKeyAndIsStored() {
        Sort sort = Sort{};
        // From the default, a new numeric key such as replies starts descending; choosing the same
        // key again flips the direction.
        sort = ChatsSort::chooseSort(sort, SortKey::replies);
        QCOMPARE(sort, (Sort{SortKey::replies, false}));
        sort = ChatsSort::chooseSort(sort, SortKey::replies);
        QCOMPARE(sort, (Sort{SortKey::replies, true}));
        // Chat and project start ascending and last reply starts descending, whatever the current
        // direction.
        sort = ChatsSort::chooseSort(sort, SortKey::chat);
        QCOMPARE(sort, (Sort{SortKey::chat, true}));
        QCOMPARE(ChatsSort::chooseSort(sort, SortKey::project), (Sort{SortKey::project, true}));
        QCOMPARE(ChatsSort::chooseSort(sort, SortKey::last), (Sort{SortKey::last, false}));

        // An empty fixture home gives preferences with no stored sort, and that reads as the
        // default.
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        QCOMPARE(ChatsSort::storedSort(preferences), Sort{});
        ChatsSort::storeSort(preferences, {SortKey::median, true});
        QCOMPARE(ChatsSort::storedSort(preferences), (Sort{SortKey::median, true}));
        // A stored value that names no key, such as "size", reads as last reply with ascending
        // set.
        preferences.set(PreferenceKeys::chatsSort, PreferenceValue::text(QStringLiteral("size")));
        QCOMPARE(ChatsSort::storedSort(preferences), (Sort{SortKey::last, true}));
    }

    void headerTitlesNameThePlan() {
        // Only the dollar column names the plan; every other key keeps its plain title.
        QCOMPARE(ChatsSort::headerTitle(SortKey::usd, Plan::api), QStringLiteral("$"));
        QCOMPARE(ChatsSort::headerTitle(SortKey::usd, Plan::pro), QStringLiteral("$ Pro"));
        QCOMPARE(ChatsSort::headerTitle(SortKey::usd, Plan::max5), QStringLiteral("$ Max 5×"));
        QCOMPARE(ChatsSort::headerTitle(SortKey::usd, Plan::max20), QStringLiteral("$ Max 20×"));
        QCOMPARE(ChatsSort::headerTitle(SortKey::last, Plan::max5), QStringLiteral("Last reply"));
    }

    void chipsCountMainChatsPerKey() {
        std::vector<ChatSummary> chats = {chat("1", "-home-me-shop"), chat("2", "-home-you-shop"),
                                          chat("3", "-home-me-shop"), chat("4", "-home-me-blog"),
                                          chat("5", "-home-me-blog")};
        // The helper's project gets no chip, because mainChats drops the helper first.
        chats.push_back(chat("helper", "-home-me-zzz"));
        chats.back().isHelper = true;
        const std::vector<const ChatSummary*> main = ChatsSort::mainChats(chats);
        // With "-home-you-shop" selected, the first chip is All projects. It counts the five main
        // chats and is not selected.
        const std::vector<ChatsSort::Chip> chips = ChatsSort::chips(main, std::string("-home-you-shop"));
        QCOMPARE(chips.size(), size_t(4));
        QCOMPARE(chips[0].title, QStringLiteral("All projects"));
        QCOMPARE(chips[0].count, int64_t(5));
        QVERIFY(!chips[0].selected);
        // Two with two chats, by name; then the two "shop" keys told apart by their tooltips.
        const std::vector<std::pair<QString, QString>> expected = {
            {QStringLiteral("blog"), QStringLiteral("-home-me-blog")},
            {QStringLiteral("shop"), QStringLiteral("-home-me-shop")},
            {QStringLiteral("shop"), QStringLiteral("-home-you-shop")},
        };
        // Only chip 3, the you-shop key, is selected, and the per-project counts add up to the All
        // projects count.
        int64_t sum = 0;
        for (size_t i = 1; i < chips.size(); ++i) {
            QCOMPARE(chips[i].title, expected[i - 1].first);
            QCOMPARE(chips[i].toolTip, expected[i - 1].second);
            QCOMPARE(chips[i].selected, i == 3);
            sum += chips[i].count;
        }
        QCOMPARE(sum, chips[0].count);
        // A project that has no chats any more: nothing selected.
        for (const ChatsSort::Chip& chip : ChatsSort::chips(main, std::string("-home-me-gone")))
            QVERIFY(!chip.selected);
    }

    void listingGivesEachChatItsOwnRateInAnyOrder() {
        // The chats out of the rates' key order, one of them without a rate, and a rate for a chat that is gone.
        auto chats = std::make_shared<std::vector<ChatSummary>>();
        // Each chat's own usd is 1, so under Pro its sort value is its rate alone: e 0.5, c 0.3, b
        // 0.2, a 0.1, and d, with no rate, 0. That is the expected descending order.
        for (const char* id : {"b", "a", "d", "c", "e"}) {
            chats->push_back(chat(id));
            chats->back().usd = 1;
        }
        const auto rates = std::make_shared<const ChatRates>(
            ChatRates{{"a", 0.1}, {"b", 0.2}, {"c", 0.3}, {"e", 0.5}, {"gone", 9.0}});
        // The final false leaves chips out of the listing. The rate for "gone" matches no chat and
        // plays no part.
        const ChatsSort::ListingInput input{chats, rates, Plan::pro, std::nullopt, {SortKey::usd, false}, false};
        const ChatsSort::Listing listing = ChatsSort::listing(input);
        QVERIFY(!listing.chips);
        QCOMPARE(idsOf(listing.rows), (std::vector<std::string>{"e", "c", "b", "a", "d"}));
        for (const ChatsSort::Row& row : listing.rows) {
            const auto rate = rates->find(row.chat->id);
            QCOMPARE(row.money.plan, Plan::pro);
            // Each row carries the plan and its own chat's rate, looked up by id, or no rate when
            // the table lacks one.
            QCOMPARE(row.money.rate, rate == rates->end() ? std::nullopt : std::optional(rate->second));
        }
        ChatsSort::ListingInput withChips = input;
        withChips.withChips = true;
        // When chips are asked for, the first chip counts all five chats.
        QCOMPARE(ChatsSort::listing(withChips).chips->front().count, int64_t(5));
    }
};

PLOVIK_APP_TEST(ChatsSortTest);

}  // namespace plovik

#include "ChatsSortTest.moc"
