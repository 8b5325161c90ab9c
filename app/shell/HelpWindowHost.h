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
// made on first use and brought forward when asked again. It answers the CommandBus's help requests, and closes with
// Escape or Ctrl+W. It never keeps the program running: closing the main window ends the program and this window
// with it.
class HelpWindowHost : public QObject {
    Q_OBJECT

public:
    // What the window shows, made with it: the help, which reads the page to show from the "helpPage" setting and
    // follows it.
    using ContentFactory = std::function<std::unique_ptr<QWidget>(AppContext&)>;

    static constexpr QSize kSize{1000, 760};
    static constexpr QSize kMinimumSize{760, 480};

    HelpWindowHost(AppContext& context, ContentFactory content, QObject* parent = nullptr);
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
};

}  // namespace plovik
