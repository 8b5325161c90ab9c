#include "app/shell/Screens.h"

#include "app/models/Navigator.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/chats/ChatDetailView.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/findings/FindingsView.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/ScreenPage.h"

#include <QVBoxLayout>

namespace plovik {

namespace {

const QString kNotBuilt = QStringLiteral("This part of Plovik isn't built yet.");

struct SheetLabel {
    QString symbol;
    QString title;
};

SheetLabel labelOf(Navigator::Sheet sheet) {
    switch (sheet) {
        case Navigator::Sheet::settings:
            return {QStringLiteral("gearshape"), QStringLiteral("Settings")};
        case Navigator::Sheet::plans:
            return {QStringLiteral("dollarsign.circle.fill"), QStringLiteral("Compare plans")};
        case Navigator::Sheet::welcome:
            break;
    }
    return {QStringLiteral("sparkles"), QStringLiteral("Welcome to Plovik")};
}

// The Chats screen until its table is built: the page of the chat the navigator holds open, else the placeholder.
class ChatsHolder final : public QWidget {
public:
    explicit ChatsHolder(ScreenEnvironment& environment) : m_environment(environment) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        connect(&environment.navigator, &Navigator::openChatChanged, this, &ChatsHolder::follow);
        follow();
    }

private:
    void follow() {
        const std::optional<QString>& chat = m_environment.navigator.openChat();
        if (chat && m_page) {
            m_page->setFile(*chat);
            return;
        }
        delete m_page;
        m_page = nullptr;
        delete m_placeholder;
        m_placeholder = nullptr;
        if (chat) {
            m_page = new ChatDetailView(m_environment, *chat, {}, this);
            layout()->addWidget(m_page);
        } else {
            m_placeholder = makePlaceholderScreen(Screen::chats).release();
            m_placeholder->setParent(this);
            layout()->addWidget(m_placeholder);
        }
    }

    ScreenEnvironment& m_environment;
    ChatDetailView* m_page = nullptr;
    QWidget* m_placeholder = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> makePlaceholderScreen(Screen screen) {
    auto page = std::make_unique<ScreenPage>();
    page->addWidget(new EmptyPanel(symbol(screen), title(screen), kNotBuilt));
    return page;
}

SheetHost::Sheet makePlaceholderSheet(Navigator::Sheet sheet, Navigator& navigator) {
    const SheetLabel label = labelOf(sheet);
    auto content = std::make_unique<QWidget>();
    content->setMinimumWidth(520);
    auto* column = new QVBoxLayout(content.get());
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(18);
    column->addWidget(new EmptyPanel(label.symbol, label.title, kNotBuilt, std::nullopt, content.get()));
    auto* close = new GlassPillButton(QStringLiteral("Close"), GlassPillButton::Kind::secondary, content.get());
    column->addWidget(close, 0, Qt::AlignRight);
    // The flag is the sheet's state: lowering it takes the sheet down (SheetHost::bind).
    const auto lower = [&navigator, sheet] { navigator.setShows(sheet, false); };
    QObject::connect(close, &QAbstractButton::clicked, &navigator, lower);
    return {std::move(content), lower};
}

std::unique_ptr<QWidget> makeScreen(Screen screen, ScreenEnvironment& environment) {
    switch (screen) {
        case Screen::dashboard:
            return std::make_unique<DashboardView>(environment);
        case Screen::findings:
            return std::make_unique<FindingsView>(environment);
        case Screen::chats:
            return std::make_unique<ChatsHolder>(environment);
        default:
            return makePlaceholderScreen(screen);
    }
}

SheetHost::Sheet makeSheet(Navigator::Sheet sheet, ScreenEnvironment& environment) {
    return makePlaceholderSheet(sheet, environment.navigator);
}

}  // namespace plovik
