// main() of every app test executable (see AppTest.h).

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/IsolatedEnvironment.h"

#include <QApplication>
#include <QString>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace plovik::test {
namespace {

std::vector<std::pair<const char*, TestFactory>>& registry() {
    static std::vector<std::pair<const char*, TestFactory>> tests;
    return tests;
}

}  // namespace

int registerAppTest(const char* name, TestFactory make) {
    registry().emplace_back(name, std::move(make));
    return static_cast<int>(registry().size());
}

}  // namespace plovik::test

int main(int argc, char** argv) {
    using namespace plovik;
    const test::IsolatedEnvironment environment;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int status = 0;
    std::set<QString> missingSymbols;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Plovik"));
        QLocale::setDefault(test::FixtureHome::locale());
        Fonts::loadAll();
        Palette::applyToApplication();
        QApplication::setFont(Fonts::ui(13));
        Symbols::setMissingNameHandler([&missingSymbols](QStringView name) {
            missingSymbols.insert(name.toString());
            if (QTest::currentTestFunction())
                QTest::qFail(qPrintable(QStringLiteral("drew the symbol \"%1\", which the table lacks").arg(name)),
                             __FILE__, __LINE__);
        });

        for (const auto& [name, make] : test::registry()) {
            const std::unique_ptr<QObject> suite = make();
            if (QTest::qExec(suite.get(), argc, argv) != 0) status = 1;
        }
        Symbols::setMissingNameHandler(nullptr);
    }
    for (const QString& name : missingSymbols) {
        std::fprintf(stderr, "a symbol missing from the table was drawn: \"%s\"\n", qPrintable(name));
        status = 1;
    }
    return status;
}
