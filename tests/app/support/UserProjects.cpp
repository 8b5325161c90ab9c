#include "tests/app/support/UserProjects.h"

#include "bench/corpus/CorpusWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace plovik::test::UserProjects {
namespace {

namespace fs = std::filesystem;

// A main chat of one reply whose first prompt is markup, two days before the fixture's now.
std::string markupChat() {
    const char* const session = "5e55e0a1-0000-4000-8000-00000000b0b0";
    const QJsonObject prompt{{QStringLiteral("type"), QStringLiteral("user")},
                             {QStringLiteral("sessionId"), QLatin1String(session)},
                             {QStringLiteral("uuid"), QStringLiteral("u-1")},
                             {QStringLiteral("origin"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("human")}}},
                             {QStringLiteral("cwd"), QStringLiteral("/home/me/markup")},
                             {QStringLiteral("timestamp"), QStringLiteral("2026-07-30T10:00:00.000Z")},
                             {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                                     {QStringLiteral("content"), markupPrompt()}}}};
    const QJsonObject usage{{QStringLiteral("input_tokens"), 12},
                            {QStringLiteral("output_tokens"), 340},
                            {QStringLiteral("cache_read_input_tokens"), 18000},
                            {QStringLiteral("cache_creation_input_tokens"), 2400}};
    const QJsonObject text{{QStringLiteral("type"), QStringLiteral("text")},
                           {QStringLiteral("text"), QStringLiteral("Done.")}};
    const QJsonObject message{{QStringLiteral("id"), QStringLiteral("msg_markup_1")},
                              {QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("model"), QStringLiteral("claude-sonnet-4-5-20250929")},
                              {QStringLiteral("content"), QJsonArray{text}},
                              {QStringLiteral("usage"), usage}};
    const QJsonObject reply{{QStringLiteral("type"), QStringLiteral("assistant")},
                            {QStringLiteral("sessionId"), QLatin1String(session)},
                            {QStringLiteral("uuid"), QStringLiteral("a-1")},
                            {QStringLiteral("parentUuid"), QStringLiteral("u-1")},
                            {QStringLiteral("cwd"), QStringLiteral("/home/me/markup")},
                            {QStringLiteral("timestamp"), QStringLiteral("2026-07-30T10:00:09.000Z")},
                            {QStringLiteral("message"), message}};
    const QByteArray lines = QJsonDocument(prompt).toJson(QJsonDocument::Compact) + '\n' +
                             QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
    return lines.toStdString();
}

}  // namespace

QString markupPrompt() {
    return QStringLiteral("Render <b>x<img src=\"x.png\"> as bold");
}

void layOut(const fs::path& projects) {
    const fs::path real = PLOVIK_REALDATA;
    const std::pair<const char*, const char*> folders[] = {
        {"spotter", "-home-marco-projects-spotter"},
        {"claude-code-viewer/sample-project", "-home-user-Demo"},
        {"sniffly/-Users-chip-dev-ai-music", "-home-chip-dev-ai-music"},
        {"recent/projects/-Users-thomi-Projects-entire-graph", "-home-thomi-Projects-entire-graph"},
        {"recent/projects/-Users-thomi-Projects-entire-sem", "-home-thomi-Projects-entire-sem"},
        {"recent/projects/-Users-alex-workspace-entire-graph", "-home-alex-workspace-entire-graph"},
    };
    for (const auto& [from, to] : folders) {
        fs::create_directories(projects / to);
        fs::copy(real / from, projects / to, fs::copy_options::recursive);
    }
    corpus::writeCorpus({projects, int64_t{3} << 20, 24, 29});
    const fs::path markup = projects / "-home-me-markup" / "5e55e0a1-0000-4000-8000-00000000b0b0.jsonl";
    fs::create_directories(markup.parent_path());
    std::ofstream out(markup, std::ios::binary | std::ios::trunc);
    out << markupChat();
    if (!out.flush()) throw std::runtime_error("cannot write " + markup.string());
}

}  // namespace plovik::test::UserProjects
