#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace plovik {

class AppContext;

// The help window: an ordinary decorated window titled "Plovik Help", 1000 × 760 (760 × 480 at least) and dark,
// made on first use and brought forward when asked again. It answers the CommandBus's help requests. It never keeps
// the program running: closing the main window ends the program and this window with it.
class HelpWindowHost : public QObject {
    Q_OBJECT

public:
    // What the window shows; it reads the page to show from the "helpPage" setting. None: a placeholder with the
    // page's symbol, title and summary.
    using ContentFactory = std::function<std::unique_ptr<QWidget>(AppContext&)>;

    static constexpr QSize kSize{1000, 760};
    static constexpr QSize kMinimumSize{760, 480};

    explicit HelpWindowHost(AppContext& context, ContentFactory content = {}, QObject* parent = nullptr);
    ~HelpWindowHost() override;

    // Makes `topic`, unless empty, the page the help shows, then shows the window in front.
    void open(const QString& topic = {});
    // The window, once made.
    QWidget* window() const { return m_window.get(); }

private:
    std::unique_ptr<QWidget> makeWindow();

    AppContext& m_context;
    ContentFactory m_content;
    std::unique_ptr<QWidget> m_window;
    std::function<void(const QString&)> m_showTopic;  // the placeholder's, while it is what the window shows
};

}  // namespace plovik
