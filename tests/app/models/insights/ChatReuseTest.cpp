#include "app/models/ChatReuse.h"
#include "core/store/Store.h"
#include "tests/app/support/AppTest.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

namespace plovik {
namespace {

// A chat whose replies carry the given ids (empty: no id), a minute apart from `start` minutes, with numbers that
// make re-saves, a compaction and an expired cache, so that the prepared fields differ from the loaded ones.
ChatLog chat(const std::string& relPath, const std::vector<std::string>& ids, int64_t start = 0) {
    ChatLog log = testing::chatAt(relPath);
    for (size_t i = 0; i < ids.size(); ++i) {
        Reply r;
        if (!ids[i].empty()) r.id = ids[i];
        r.t = Instant{1'780'000'000'000'000 + (start + static_cast<int64_t>(i) * (i % 3 == 2 ? 90 : 1)) * 60'000'000};
        r.model = i % 2 == 0 ? "claude-opus-4-6" : "claude-sonnet-4-5";
        r.input = 10;
        r.cacheRead = i % 4 == 3 ? 100 : 20'000 * static_cast<int64_t>(i + 1);
        r.cacheWrite = i % 2 == 0 ? 30'000 : 500;
        r.cacheWrite1h = i % 3 == 0 ? r.cacheWrite : 0;
        r.output = 40;
        r.outputLast = 70 + static_cast<int64_t>(i);
        r.context = r.input + r.cacheRead + r.cacheWrite;
        log.replies.push_back(r);
    }
    log.typed = {{log.replies.empty() ? std::nullopt : std::optional(log.replies.front().t), 12}};
    log.composition = {{"tool_output", 300}};
    return log;
}

std::vector<std::string> ids(const std::string& prefix, int count) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(prefix + std::to_string(i));
    return result;
}

// Rebuilds as the app does, one after another, each sharing what it may with the one before.
struct Rebuilds {
    std::shared_ptr<Store> store;
    std::shared_ptr<const ChatReuse> reuse;
    std::shared_ptr<const Analysis> analysis;
    size_t shared = 0;

    void rebuild(const Analysis::Settings& settings) {
        ChatReuse::Load load = ChatReuse::load(store, settings.rules, reuse, analysis);
        shared = load.shared;
        auto next = std::make_shared<const Analysis>(std::move(load.chats), settings);
        reuse = ChatReuse::of(load, store, next);
        analysis = std::move(next);
    }
};

std::filesystem::path in(const QTemporaryDir& dir, const char* name) {
    return std::filesystem::path(dir.path().toStdString()) / name;
}

Analysis::Settings settings(Analysis::Rules rules = Analysis::Rules::accurate) {
    Analysis::Settings s;
    s.tz = FixedOffset{0};
    s.rules = rules;
    return s;
}

}  // namespace

class ChatReuseTest : public QObject {
    Q_OBJECT

private slots:
    // Saves, re-saves, a disabled folder, repeated replies coming and going, new rules and new prices between
    // rebuilds: each rebuild's chats, prepared, equal those of an analysis of a full load, and the chats that were
    // not saved since (and lost no repeated replies) were shared rather than read.
    void everyRebuildEqualsOneFromAFullLoad() {
        QTemporaryDir dir;
        Rebuilds r;
        r.store = Store::init(in(dir, "plovik.sqlite"));
        const int64_t main = r.store->addSource("/main", std::nullopt, true).id;
        const int64_t other = r.store->addSource("/other", std::nullopt, false).id;
        const auto save = [&](int64_t source, const ChatLog& log) {
            r.store->saveParsed(source, log, ChatIdentity(log.file).key, 10, 1, 1);
        };
        // "-p/b" was resumed from "-p/a" and logs a's first three replies again; "-p/o" lies in the other folder.
        std::vector<std::string> resumed = ids("a", 3);
        for (const std::string& id : ids("b", 4)) resumed.push_back(id);
        save(other, chat("-p/a.jsonl", ids("a", 6)));
        save(main, chat("-p/b.jsonl", resumed, 30));
        save(main, chat("-p/c.jsonl", ids("c", 5), 60));
        save(main, chat("-p/d.jsonl.orphaned-1", ids("d", 2), 70));
        save(main, chat("-p/c/subagents/agent-h.jsonl", ids("h", 3), 61));

        struct Step {
            const char* what;
            std::function<void()> change;
            Analysis::Settings settings;
            size_t shared;
        };
        Analysis::Settings lowerLine = settings();
        lowerLine.redLine = 90'000;
        const std::vector<Step> steps = {
            {"the first load", [] {}, settings(), 0},
            // b dropped the replies a logged first, so it is read again; the orphan is read, left out, never held.
            {"nothing saved", [] {}, settings(), 3},
            {"c saved again, longer", [&] { save(main, chat("-p/c.jsonl", ids("c", 7), 60)); }, settings(), 2},
            {"a failed parse keeps c's rows", [&] { r.store->saveFailure(main, "-p/c.jsonl", "busy"); }, settings(), 3},
            // With a's folder off, b keeps every reply: shared, it would lack the three it dropped before.
            {"a's folder disabled", [&] { r.store->setEnabled(false, other); }, settings(), 2},
            // A new chat before c in path order logs two of c's replies: c, shared, is prepared again without them, as
            // a read c would be.
            {"a chat repeating c's replies",
             [&] {
                 save(main, chat("-p/0.jsonl", {"c1", "c2", "z"}, 59));
             },
             settings(), 3},
            // c lost two replies last time: it is read again.
            {"a new red line", [] {}, lowerLine, 3},
            {"the reference rules", [] {}, settings(Analysis::Rules::reference), 0},
            // The reference rules keep repeated replies and orphaned chats: every chat is shared.
            {"the reference rules again", [] {}, settings(Analysis::Rules::reference), 5},
            {"back to the accurate rules", [] {}, settings(), 0},
        };
        for (const Step& step : steps) {
            step.change();
            r.rebuild(step.settings);
            const Analysis full(r.store->loadChats(), step.settings);
            QVERIFY2(r.analysis->chats() == full.chats(), step.what);
            QCOMPARE(r.analysis->summary(), full.summary());
            QVERIFY2(r.shared == step.shared,
                     (std::string(step.what) + ": shared " + std::to_string(r.shared)).c_str());
        }
        QCOMPARE(r.analysis->chats().size(), size_t{4});  // 0, b, c and c's helper: a's folder is off, the orphan out
    }

    // Another store, or an analysis that did not come from the reuse's load, shares nothing.
    void onlyTheAnalysisOfTheLoadIsCopiedFrom() {
        QTemporaryDir dir;
        Rebuilds r;
        r.store = Store::init(in(dir, "one.sqlite"));
        const int64_t source = r.store->addSource("/main", std::nullopt, true).id;
        r.store->saveParsed(source, chat("-p/a.jsonl", ids("a", 4)), "a", 10, 1, 1);
        r.rebuild(settings());
        r.rebuild(settings());
        QCOMPARE(r.shared, size_t{1});

        r.analysis = std::make_shared<const Analysis>(r.store->loadChats(), settings());
        r.rebuild(settings());
        QCOMPARE(r.shared, size_t{0});

        auto second = Store::init(in(dir, "two.sqlite"));
        const int64_t secondSource = second->addSource("/main", std::nullopt, true).id;
        second->saveParsed(secondSource, chat("-p/a.jsonl", ids("x", 2)), "a", 10, 1, 1);
        r.store = second;
        r.rebuild(settings());
        QCOMPARE(r.shared, size_t{0});
        QCOMPARE(r.analysis->chats().front().replies.size(), size_t{2});
    }
};

PLOVIK_APP_TEST(ChatReuseTest);

}  // namespace plovik

#include "ChatReuseTest.moc"
