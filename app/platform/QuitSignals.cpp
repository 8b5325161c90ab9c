#include "app/platform/QuitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plovik {

namespace {

// The end the handler writes to; -1 while no QuitSignals is made. A lock-free atomic, so the handler may read it.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The previous handling of each signal, given back when the QuitSignals goes.
struct sigaction g_previous[QuitSignals::kSignals.size()];
bool g_taken[QuitSignals::kSignals.size()] = {};

// Runs on whatever thread the signal lands on, between any two instructions: only write(2), which may be called
// there, and errno kept for the code it interrupted. A full socket (signals sent faster than the loop reads them)
// drops the byte, which loses nothing: one request to quit is as good as many.
extern "C" void forwardSignal(int signal) {
    const int saved = errno;
    if (const int end = g_writeEnd.load(std::memory_order_relaxed); end >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(end, &number, 1);
    }
    errno = saved;
}

bool nonBlocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || !nonBlocking(pair[0]) ||
        !nonBlocking(pair[1])) {
        std::perror("plovik: cannot receive the signals to quit");
        return;
    }
    m_pair = {pair[0], pair[1]};
    m_notifier = new QSocketNotifier(m_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);
    g_writeEnd.store(m_pair[0]);

    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls go on; the second time the signal comes, it does what it did before.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
        // A signal the program was started to ignore (nohup's SIGHUP) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        g_taken[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

QuitSignals::~QuitSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (std::exchange(g_taken[i], false)) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeEnd.store(-1);
    for (const int end : m_pair)
        if (end >= 0) ::close(end);
}

void QuitSignals::readSignals() {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(m_pair[1], numbers, sizeof numbers);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        for (ssize_t i = 0; i < count; ++i) emit quitRequested(numbers[i]);
    }
}

}  // namespace plovik
