// plovik-instance-probe FOLDER [--stay]
// Starts as the app does with its lock and socket in FOLDER and prints the outcome: "first", "forwarded" or
// "failed: <reason>". With --stay, a first copy keeps running and prints "activated" for each later start.
// Exits 0 unless the start failed.

#include "app/platform/SingleInstance.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: plovik-instance-probe FOLDER [--stay]\n");
        return 2;
    }
    plovik::SingleInstance instance(arguments[1]);
    const auto start = instance.start();
    const auto say = [](const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    switch (start) {
        case plovik::SingleInstance::Start::forwarded:
            say("forwarded");
            return 0;
        case plovik::SingleInstance::Start::failed:
            say(qPrintable(QStringLiteral("failed: ") + instance.errorText()));
            return 1;
        case plovik::SingleInstance::Start::first:
            say("first");
            break;
    }
    if (!arguments.contains(QStringLiteral("--stay"))) return 0;
    QObject::connect(&instance, &plovik::SingleInstance::activationRequested, [&] { say("activated"); });
    return QCoreApplication::exec();
}
