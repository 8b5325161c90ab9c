#include "app/shell/HelpWindowHost.h"

#include "app/models/PreferenceKeys.h"
#include "app/models/Preferences.h"
#include "app/shell/AppContext.h"
#include "app/shell/SingleInstance.h"
#include "app/widgets/Fonts.h"
#include "app/widgets/Palette.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextLabels.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

namespace {

// Until the help pages exist: the help symbol, the window's title and a line that says so.
class HelpPlaceholder : public QWidget {
public:
    HelpPlaceholder() {
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(12);
        layout->addStretch();
        auto* symbol = new QWidget(this);
        symbol->setFixedSize(56, 56);
        symbol->installEventFilter(this);
        layout->addWidget(symbol, 0, Qt::AlignHCenter);
        auto* title = new PlainLabel(QStringLiteral("Plovik Help"), this);
        title->setFont(Fonts::ui(22, Fonts::Weight::bold));
        layout->addWidget(title, 0, Qt::AlignHCenter);
        auto* note = new PlainLabel(QStringLiteral("This part of Plovik isn't built yet."), this);
        note->setFont(Fonts::ui(14));
        QPalette muted = note->palette();
        muted.setColor(QPalette::WindowText, Palette::textSecondary);
        note->setPalette(muted);
        layout->addWidget(note, 0, Qt::AlignHCenter);
        layout->addStretch();
        m_symbol = symbol;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_symbol && event->type() == QEvent::Paint) {
            QPainter painter(m_symbol);
            Symbols::draw(painter, m_symbol->rect(), u"questionmark.circle", 48, Palette::textTertiary);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* m_symbol = nullptr;
};

}  // namespace

HelpWindowHost::HelpWindowHost(AppContext& context, ContentFactory content, QObject* parent)
    : QObject(parent), m_context(context), m_content(std::move(content)) {
    connect(&context.commands(), &CommandBus::helpRequested, this, [this](const QString& topic) { open(topic); });
}

HelpWindowHost::~HelpWindowHost() = default;

void HelpWindowHost::open(const QString& topic) {
    if (!topic.isEmpty()) m_context.preferences().set(PreferenceKeys::helpPage, PreferenceValue::text(topic));
    if (!m_window) m_window = makeWindow();
    SingleInstance::bringForward(m_window.get());
}

std::unique_ptr<QWidget> HelpWindowHost::makeWindow() {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Plovik Help"));
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->resize(kSize);
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, Palette::surfaceDeep);
    window->setPalette(dark);
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    std::unique_ptr<QWidget> content = m_content ? m_content(m_context) : std::make_unique<HelpPlaceholder>();
    layout->addWidget(content.release());
    return window;
}

}  // namespace plovik
