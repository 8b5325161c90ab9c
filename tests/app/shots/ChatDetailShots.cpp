#include "tests/app/shots/ChatDetailShots.h"

#include "app/charts/ChartWidget.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/chats/ChatDetailView.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/chats/TimelinePanel.h"
#include "app/widgets/Backdrop.h"
#include "tests/app/screens/chats/ChatsFixture.h"
#include "tests/app/shots/FixtureNumbers.h"
#include "tests/app/shots/ShotModels.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace plovik::shots {
namespace {

// How many of the page's marks a chat's detail shows.
int marksOf(const ChatDetail& detail, int64_t redLine) {
    const auto any = [&](auto test) { return std::any_of(detail.points.begin(), detail.points.end(), test); };
    const auto resaved = [](ResaveCause cause) { return [cause](const ReplyPoint& p) { return p.resave == cause; }; };
    return int(any([](const ReplyPoint& p) { return p.compaction; })) +
           int(any([](const ReplyPoint& p) { return p.modelSwitch; })) + int(any(resaved(ResaveCause::expiry))) +
           int(any(resaved(ResaveCause::other))) + int(detail.summary.maxContext > redLine) +
           int(!detail.images.empty()) + int(!detail.helpers.empty());
}

// The main chat with the most marks; of equals, the one with fewer replies, whose marks stand further apart.
std::string markedChat(const Analysis& analysis, int64_t redLine) {
    std::string best;
    int bestMarks = -1;
    int64_t bestReplies = 0;
    for (const ChatLog& chat : analysis.chats()) {
        if (chat.isHelper) continue;
        const std::optional<ChatDetail> detail = analysis.chatDetail(chat.file);
        if (!detail) continue;
        const int marks = marksOf(*detail, redLine);
        const auto replies = static_cast<int64_t>(detail->points.size());
        if (marks > bestMarks || (marks == bestMarks && replies < bestReplies)) {
            best = chat.file;
            bestMarks = marks;
            bestReplies = replies;
        }
    }
    std::fprintf(stderr, "chat-detail shots: %s with %d of 7 marks\n", best.c_str(), bestMarks);
    return best;
}

class ChatDetailHost final : public Backdrop {
public:
    ChatDetailHost(AppContext& context, ChatDetailShot shot) {
        m_models = std::make_unique<ShotModels>(context);
        // The fixture's chats and a small one with every mark the page draws.
        std::vector<ChatLog> small = test::chatsfixture::chats();
        if (shot == ChatDetailShot::longToken) {
            std::string token;
            while (token.size() < 200) token += "9f3c2a7be41d_";
            small.front().firstPrompt = token.substr(0, 200);
        }
        applyFixtureNumbers(context, m_models->insights(), {}, std::move(small));

        const int64_t redLine = m_models->insights().analysisSettings().redLine;
        const std::string file = shot == ChatDetailShot::notFound ? std::string("-home-me-gone/0ff0ff0f.jsonl")
                                 : shot == ChatDetailShot::longToken
                                     ? std::string(test::chatsfixture::kMarked)
                                     : markedChat(*m_models->insights().analysis(), redLine);
        m_view = new ChatDetailView(m_models->environment(), QString::fromStdString(file), {}, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        // The detail is worked out on the pool, and the page says it is reading the chat until the answer comes: the
        // shot waits for the answer (the detail, or none for a chat the numbers lack) rather than show the page without
        // it.
        QDeadlineTimer deadline(30'000);
        while (!answered(m_view->body())) {
            if (deadline.hasExpired()) throw std::runtime_error("chat-detail shot: the detail did not arrive");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (shot == ChatDetailShot::hover) hoverComeback();
    }
    ~ChatDetailHost() override { delete m_view; }

private:
    static bool answered(ChatDetailText::Body body) {
        return body == ChatDetailText::Body::detail || body == ChatDetailText::Body::notFound;
    }

    // The pointer on the first expired comeback (else the middle reply), once the chart has its size.
    void hoverComeback() {
        if (!m_view->detail() || m_view->detail()->points.empty())
            throw std::runtime_error("chat-detail shot: the chat has no replies to hover");
        const std::vector<ReplyPoint>& points = m_view->detail()->points;
        const auto comeback = std::find_if(points.begin(), points.end(),
                                           [](const ReplyPoint& p) { return p.resave == ResaveCause::expiry; });
        const ReplyPoint& target = comeback != points.end() ? *comeback : points[points.size() / 2];
        QTimer::singleShot(0, m_view, [view = m_view, target] {
            if (!view->timeline()) return;
            charts::ChartWidget* chart = view->timeline()->chart();
            QWidget* plot = chart->findChild<QWidget*>();
            const QPointF at = plot->mapFrom(
                chart, chart->pixelForValue({static_cast<double>(target.index), static_cast<double>(target.context)}));
            QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(plot, &move);
        });
    }

    std::unique_ptr<ShotModels> m_models;
    ChatDetailView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> chatDetail(AppContext& context, ChatDetailShot shot) {
    return std::make_unique<ChatDetailHost>(context, shot);
}

std::unique_ptr<QWidget> chatsTable(AppContext& context, bool empty) {
    // The table's models over the fixture's numbers, or over an analysis of no chats.
    class Host final : public Backdrop {
    public:
        Host(AppContext& context, bool empty) {
            Preferences& preferences = context.preferences();
            m_models = std::make_unique<ShotModels>(context);
            if (empty) {
                RebuiltNumbers numbers;
                numbers.analysis = std::make_shared<const Analysis>(std::vector<ChatLog>{});
                m_models->insights().applyRebuilt(std::move(numbers), 1);
            } else {
                // With the small chats of another project: one crosses the red line, one stays well under it.
                applyFixtureNumbers(context, m_models->insights(), {}, test::chatsfixture::chats());
            }
            ChatsSort::storeSort(preferences, {ChatsSort::SortKey::usd, false});
            m_view = new ChatsView(m_models->environment(), this);
            auto* layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(m_view);
            if (!empty) m_view->chooseProject(ChatIdentity(test::chatsfixture::kMarked).project);
            // The rows are listed on the pool: the shot waits for them rather than show the screen without them.
            QDeadlineTimer deadline(30'000);
            while (m_view->refreshing()) {
                if (deadline.hasExpired()) throw std::runtime_error("chats shot: the rows did not arrive");
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
        }
        ~Host() override { delete m_view; }

    private:
        std::unique_ptr<ShotModels> m_models;
        ChatsView* m_view = nullptr;
    };
    return std::make_unique<Host>(context, empty);
}

}  // namespace plovik::shots
