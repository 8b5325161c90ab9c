#include "app/shell/MainWindow.h"

#include "app/look/Palette.h"
#include "app/look/WarmUp.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/shell/AppMenu.h"
#include "app/shell/RootView.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowFrame.h"
#include "app/widgets/FocusInView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace plovik {

MainWindow::MainWindow(AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_context(context),
      m_navigator(std::make_unique<Navigator>(context.preferences())),
      m_library(std::make_unique<LibraryModel>(context)),
      m_insights(std::make_unique<InsightsModel>(context)),
      m_environment{context, *m_navigator, *m_library, *m_insights},
      m_frame(new WindowFrame(this)),
      m_menu(new AppMenu(context.commands(), this)),
      m_root(new RootView(m_environment, this)) {
    setWindowTitle(QStringLiteral("Plovik"));
    setMinimumSize(kMinimumSize);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Palette::surfaceDeep);
    setPalette(dark);

    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_root);
    m_frame->addTitleArea(m_root->topBar());
    TopBar* bar = m_root->topBar();
    connect(bar, &TopBar::menuRequested, m_menu, [this, bar] { m_menu->popUpBelow(bar->brand()); });
    place();
    warmUpText(*this);  // while the first numbers are computed
    FocusInView::install();
}

MainWindow::~MainWindow() {
    // The screens and sheets use the navigator and the models: they go first.
    delete m_root;
}

QRect MainWindow::initialFrame(const std::optional<QRect>& available) {
    if (!available || available->isEmpty()) return QRect(QPoint(0, 0), kDefaultSize);
    return *available;
}

void MainWindow::place() {
    if (const std::optional<QByteArray> saved = m_context.preferences().data(PreferenceKeys::mainWindowFrame))
        if (restoreGeometry(*saved)) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = initialFrame(screen ? std::optional(screen->availableGeometry()) : std::nullopt);
    resize(frame.size().expandedTo(kMinimumSize));
    move(frame.topLeft());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    m_context.preferences().set(PreferenceKeys::mainWindowFrame, PreferenceValue::data(saveGeometry()));
    m_root->stop();
    QWidget::closeEvent(event);
}

std::unique_ptr<QWidget> makeMainWindow(AppContext& context) {
    return std::make_unique<MainWindow>(context);
}

}  // namespace plovik
