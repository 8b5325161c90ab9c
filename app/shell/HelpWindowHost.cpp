#include "app/shell/HelpWindowHost.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/models/HelpTopic.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/platform/SingleInstance.h"
#include "app/widgets/TextLabels.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

namespace {

// Until the help pages exist: the symbol, title and summary of the page asked for (the window's title and a line
// that says so when no page has that id).
class HelpPlaceholder : public QWidget {
public:
    explicit HelpPlaceholder(const QString& topic) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(80, 40, 80, 40);
        layout->setSpacing(12);
        layout->addStretch();
        m_symbol = new QWidget(this);
        m_symbol->setFixedSize(56, 56);
        m_symbol->installEventFilter(this);
        layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
        m_title = new PlainLabel(QString(), this);
        m_title->setFont(Fonts::ui(22, Fonts::Weight::bold));
        layout->addWidget(m_title, 0, Qt::AlignHCenter);
        m_summary = new PlainLabel(QString(), this);
        m_summary->setFont(Fonts::ui(14));
        m_summary->setWordWrap(true);
        m_summary->setAlignment(Qt::AlignHCenter);
        TextLabels::setTextColour(*m_summary, Palette::textSecondary);
        layout->addWidget(m_summary);
        layout->addStretch();
        showTopic(topic);
    }

    void showTopic(const QString& id) {
        const HelpTopic* topic = HelpTopic::find(id);
        m_icon = topic ? topic->icon : QStringLiteral("questionmark.circle");
        m_colour = topic ? topic->color : Palette::textTertiary;
        m_title->setText(topic ? topic->title : QStringLiteral("Plovik Help"));
        m_summary->setText(topic ? topic->summary : QStringLiteral("This part of Plovik isn't built yet."));
        m_symbol->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_symbol && event->type() == QEvent::Paint) {
            QPainter painter(m_symbol);
            Symbols::draw(painter, m_symbol->rect(), m_icon, 48, m_colour);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* m_symbol;
    PlainLabel* m_title;
    PlainLabel* m_summary;
    QString m_icon;
    QColor m_colour;
};

}  // namespace

HelpWindowHost::HelpWindowHost(AppContext& context, ContentFactory content, QObject* parent)
    : QObject(parent), m_context(context), m_content(std::move(content)) {
    connect(&context.commands(), &CommandBus::helpRequested, this, [this](const QString& topic) { open(topic); });
}

HelpWindowHost::~HelpWindowHost() = default;

void HelpWindowHost::open(const QString& topic) {
    if (!topic.isEmpty()) m_context.preferences().set(PreferenceKeys::helpPage, PreferenceValue::text(topic));
    if (!m_window)
        m_window = makeWindow();
    else if (m_showTopic)
        m_showTopic(m_context.preferences().text(PreferenceKeys::helpPage));
    SingleInstance::bringForward(m_window.get());
}

std::unique_ptr<QWidget> HelpWindowHost::makeWindow() {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Plovik Help"));
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setMinimumSize(kMinimumSize);
    window->resize(kSize);
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, Palette::surfaceDeep);
    window->setPalette(dark);
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_content) {
        layout->addWidget(m_content(m_context).release());
    } else {
        auto* placeholder = new HelpPlaceholder(m_context.preferences().text(PreferenceKeys::helpPage));
        layout->addWidget(placeholder);
        // The window and its placeholder live as long as this host.
        m_showTopic = [placeholder](const QString& topic) { placeholder->showTopic(topic); };
    }
    return window;
}

}  // namespace plovik
