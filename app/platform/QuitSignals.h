#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace plovik {

// The system's requests to stop (SIGTERM from `kill` or a logout, SIGINT from Ctrl+C in a terminal, SIGHUP from a
// closed terminal), brought into the event loop as quitRequested(), so that the program quits as its own Quit does
// and writes every pending change. The handler only writes the signal's number to one end of a socket pair, which is
// all a signal handler may safely do; a notifier on the other end reads it in the event loop. Each handler is taken
// back as it runs, so the same signal sent again while the program is quitting ends it at once, as it would have
// without Plovik's handler.
//
// One at a time per process: made at the start of the program, its handlers and socket pair go with it.
class QuitSignals final : public QObject {
    Q_OBJECT

public:
    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether the handlers are in place: false when the socket pair could not be made (the signals then end the
    // program as they did before).
    bool installed() const { return m_notifier != nullptr; }

signals:
    // In the event loop, once for each of the signals received.
    void quitRequested(int signal);

private:
    void readSignals();

    std::array<int, 2> m_pair = {-1, -1};  // [0] written by the handler, [1] read here
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace plovik
