#include "core/common/Errors.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/nudges/ProjectOverride.h"
#include "tests/core/nudges/NudgeTestSupport.h"

#include <gtest/gtest.h>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

TEST(ProjectOverride, ScanLooksAtTheFolderThenItsVisibleEntriesInCodePointOrder) {
    TempDir root;
    const std::string statusLine = R"({"statusLine": {"type": "command", "command": "x.sh"}})";
    root.write(".claude/settings.json", R"({"statusLine": {"command": "root.sh"}})");
    root.write("b/.claude/settings.json", statusLine);
    root.write("b/.claude/settings.local.json", R"({"statusLine": {"type": "command"}})");
    root.write("A/.claude/settings.local.json", statusLine);
    root.write("\u00C9t\u00E9/.claude/settings.json", statusLine);
    root.write(".hidden/.claude/settings.json", statusLine);
    root.write("plain-file", "x");
    // Nothing that counts: a status line that is no object, no object at all, broken JSON, a folder.
    root.write("c/.claude/settings.json", R"({"statusLine": "x.sh"})");
    root.write("d/.claude/settings.json", "[1]");
    root.write("e/.claude/settings.json", "{\"statusLine\": ");
    fs::create_directories(root / "f/.claude/settings.json");

    const std::vector<ProjectOverride> expected = {
        {root.path().filename().string(), root / ".claude/settings.json", "root.sh"},
        {"A", root / "A/.claude/settings.local.json", "x.sh"},
        {"b", root / "b/.claude/settings.json", "x.sh"},
        {"b", root / "b/.claude/settings.local.json", "(not a command)"},
        {"\u00C9t\u00E9", root / "\u00C9t\u00E9/.claude/settings.json", "x.sh"},
    };
    EXPECT_EQ(ProjectOverride::scan(root.path()), expected);
    EXPECT_EQ(ProjectOverride::scan(root.path().string() + "/")[0].project, root.path().filename().string());
    EXPECT_TRUE(ProjectOverride::scan(root / "missing").empty());
}

TEST(ProjectOverride, RemovingKeepsTheOldBytesBesideTheFile) {
    TempDir root;
    const std::string original = "{\"statusLine\":{\"command\":\"x.sh\"},\r\n \"z\": [1.50], \"a\": \"p/q\"}";
    const fs::path file = root.write("p/.claude/settings.local.json", original);
    ::chmod(file.c_str(), 0640);
    const ProjectOverride entry = ProjectOverride::scan(root.path()).at(0);
    entry.removeStatusLine();
    EXPECT_EQ(readFile(root / "p/.claude/settings.local.json.bak-plovik"), original);
    EXPECT_EQ(test::permissionsOf(root / "p/.claude/settings.local.json.bak-plovik"), 0640u);
    EXPECT_EQ(readFile(file), "{\n  \"z\": [\n    1.50\n  ],\n  \"a\": \"p/q\"\n}\n");
    EXPECT_EQ(test::permissionsOf(file), 0640u);
    EXPECT_TRUE(ProjectOverride::scan(root.path()).empty());

    // Again: nothing to remove, the backup refreshed with the current bytes, the file rewritten as before.
    const std::string rewritten = readFile(file);
    entry.removeStatusLine();
    EXPECT_EQ(readFile(root / "p/.claude/settings.local.json.bak-plovik"), rewritten);
    EXPECT_EQ(readFile(file), rewritten);
}

TEST(ProjectOverride, RemovingFromAFileThatIsNoObjectOrCannotBeReadChangesNothing) {
    TempDir root;
    const fs::path file = root.write("p/.claude/settings.json", "{\"statusLine\": {");
    const ProjectOverride entry{"p", file, "x.sh"};
    try {
        entry.removeStatusLine();
        FAIL() << "not JSON";
    } catch (const NudgeInstaller::InstallError& error) {
        EXPECT_EQ(std::string(error.what()), file.string() + " is not valid JSON, so Plovik left it untouched.");
    }
    EXPECT_EQ(readFile(file), "{\"statusLine\": {");
    EXPECT_FALSE(fs::exists(file.string() + ".bak-plovik"));

    fs::remove(file);
    EXPECT_THROW(entry.removeStatusLine(), FileError);  // gone since the scan
    fs::create_directories(file);
    EXPECT_THROW(entry.removeStatusLine(), FileError);
    EXPECT_FALSE(fs::exists(file.string() + ".bak-plovik"));
}

}  // namespace
}  // namespace plovik
