#include "app/shell/HelpWindowHost.h"

#include "app/look/Palette.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/platform/SingleInstance.h"

#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

namespace plovik {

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
    window->setMinimumSize(kMinimumSize);
    window->resize(kSize);
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, Palette::surfaceDeep);
    window->setPalette(dark);
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content(m_context).release());
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window.get());
        connect(shortcut, &QShortcut::activated, window.get(), &QWidget::close);
    }
    return window;
}

}  // namespace plovik
