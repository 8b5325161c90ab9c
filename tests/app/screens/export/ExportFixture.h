#pragma once

#include "app/models/Money.h"
#include "app/screens/export/ReportExport.h"
#include "core/analysis/Analysis.h"
#include "core/findings/FindingRules.h"
#include "core/store/Store.h"
#include "tests/app/support/FixtureHome.h"

#include <QFile>
#include <QProcess>
#include <QString>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The reports of a FixtureHome's store, built as the app would build them, and small file helpers.
namespace plovik::test::exportfixture {

namespace fs = std::filesystem;

inline constexpr int64_t kDay = 86'400'000'000;

// The fixture's chats as an analysis in its summer time (+02:00); `edit` may change the chats first.
inline std::shared_ptr<const Analysis> analysisOf(const FixtureHome& home,
                                                  const std::function<void(std::vector<ChatLog>&)>& edit = {}) {
    std::vector<ChatLog> chats = Store::init(home.databaseFile())->loadChats();
    if (edit) edit(chats);
    Analysis::Settings settings;
    settings.tz = FixedOffset{7200};
    return std::make_shared<const Analysis>(std::move(chats), settings);
}

// What the GUI would capture for the period of that raw value at `now`, with the findings of the period.
inline ReportExport::ReportInputs inputsFor(std::shared_ptr<const Analysis> analysis, const QString& periodRaw,
                                            Instant now, Money money = {Plan::api, std::nullopt}) {
    ReportExport::ReportInputs inputs;
    inputs.label = ReportExport::periodLabel(periodRaw);
    if (periodRaw != QStringLiteral("All time")) {
        const int64_t length = periodRaw.section(u' ', 0, 0).toLongLong() * kDay;
        inputs.current = {Instant{now.micros - length}, now};
        inputs.previous = PreviousRange{Instant{now.micros - 2 * length}, Instant{now.micros - length}};
    }
    inputs.findings = allFindings(*analysis, inputs.current, inputs.previous, FindingSettings{}, findingStyle(money));
    inputs.money = money;
    inputs.moneyNote = ReportExport::moneyNote(money.plan, std::nullopt);
    inputs.now = now;
    inputs.analysis = std::move(analysis);
    return inputs;
}

inline QString qs(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The standard output of a poppler tool; nothing when it failed.
inline std::optional<QString> poppler(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace plovik::test::exportfixture
