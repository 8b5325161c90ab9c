/*
 * Runs NudgeInstaller against ClaudeHome test folders and checks what install and uninstall leave
 * on disk: state markers, timestamped settings backups, the shipped scripts and command file, and
 * settings.json's text. Each install records the settings it first found, adds its guard hook,
 * replaces the status line, and raises the history period when asked. Uninstall writes the
 * settings back before it deletes its own files. The tests run in UTC so backup names taken from
 * local time are fixed. They also cover failures that must leave files untouched, and a change
 * made while installing.
 */
#include "core/common/Errors.h"
#include "tests/core/nudges/NudgeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::ClaudeHome;
using test::fileIfAny;
using test::kInstallTime;
using test::permissionsOf;
using test::readFile;
using test::writeFile;

// The backup names are local times: the tests read them in UTC.
class InUtc : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps any TZ in force so TearDown can put it back; tzset makes the C library reread the
        // variable.
        if (const char* tz = std::getenv("TZ")) m_saved = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        // Unsets TZ when none was set before, instead of leaving UTC behind for later tests.
        if (m_saved) ::setenv("TZ", m_saved->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was unset at SetUp.
    std::optional<std::string> m_saved;
};

using NudgeInstall = InUtc;

// Gives sorted names, and an empty list for a missing folder, so a state folder that uninstall
// removed still compares equal to {}.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(NudgeInstall, StartingFoldersAndWhatInstallAndUninstallLeave) {
    struct Case {
        const char* name;
        std::optional<std::string> settings;  // settings.json before the first install
        bool keepHistory;
        int installs;
        std::vector<std::string> stateAfterInstall;  // the install made the commands folder in every case
        std::optional<std::string> previousStatusLine;
        std::optional<std::string> settingsAfterUninstall;  // nothing: deleted
    };
    const std::string userFile = "{\r\n  \"theme\":\"dark\", \"cleanupPeriodDays\": 400,\r\n  \"env\": {\"A\": \"1/2\"}\r\n}\r\n";
    const std::string withStatusLine = R"({"statusLine":{"type":"command","command":"~/bin/mine.sh","padding":0},"cleanupPeriodDays":400})";
    // Without a settings.json, install leaves the .absent marker; uninstall then writes only the
    // raised period, or deletes the file when history was not kept. A file of white space counts
    // as present. A user's file whose period already exceeds 365 comes back byte for byte, even
    // after two installs, and a shorter period comes back as 365 in its place. A status line
    // object is saved aside and restored.
    const Case cases[] = {
        {"no settings, keep history", std::nullopt, true, 1, {"commands-folder.created", "settings.before-install.absent"}, std::nullopt,
         "{\n  \"cleanupPeriodDays\": 365\n}\n"},
        {"no settings, without history", std::nullopt, false, 1, {"commands-folder.created", "settings.before-install.absent"}, std::nullopt, std::nullopt},
        {"white space only", std::string(" \n"), true, 1, {"commands-folder.created", "settings.before-install.json"}, std::nullopt, "{\n  \"cleanupPeriodDays\": 365\n}\n"},
        {"user's file, period already long", userFile, true, 2, {"commands-folder.created", "settings.before-install.json"}, std::nullopt, userFile},
        {"user's file, period raised", std::string(R"({"cleanupPeriodDays": 30})"), true, 1, {"commands-folder.created", "settings.before-install.json"},
         std::nullopt, R"({"cleanupPeriodDays": 365})"},
        {"user's status line, installed twice", withStatusLine, true, 2,
         {"commands-folder.created", "previous-statusline.json", "settings.before-install.json"},
         R"({"type":"command","command":"~/bin/mine.sh","padding":0})", withStatusLine},
        {"empty object, without history", std::string("{}"), false, 1, {"commands-folder.created", "settings.before-install.json"}, std::nullopt, "{}"},
        // A status line that is no object is replaced but not saved, so nothing comes back.
        {"status line as text", std::string(R"({"statusLine": "x.sh", "cleanupPeriodDays": 365})"), true, 1,
         {"commands-folder.created", "settings.before-install.json"}, std::nullopt, "{\n  \"cleanupPeriodDays\": 365\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClaudeHome home;
        if (c.settings) home.writeSettings(*c.settings);
        // Installs one second apart, so each gets a backup of its own.
        for (int i = 0; i < c.installs; ++i) home.installer(Instant{kInstallTime.micros + i * 1'000'000}).install(c.keepHistory);

        EXPECT_EQ(namesIn(home.state()), c.stateAfterInstall);
        if (c.settings) {
            EXPECT_EQ(readFile(home.state() / "settings.before-install.json"), *c.settings);
        } else {
            EXPECT_EQ(readFile(home.state() / "settings.before-install.absent"), "");
        }
        EXPECT_EQ(fileIfAny(home.state() / "previous-statusline.json"), c.previousStatusLine);
        // A backup per install that found a settings.json, each holding what that install read.
        EXPECT_EQ(namesIn(home.backups()).size(), c.settings ? static_cast<size_t>(c.installs) : 0u);
        if (c.settings) {
            // The backup named from kInstallTime holds the file as the user had it before the
            // first install.
            EXPECT_EQ(readFile(home.backups() / "settings.20250314-093005.json"), *c.settings);
        }
        for (std::string_view name : NudgeFiles::scripts) {
            EXPECT_EQ(readFile(home.plovik() / name), test::shippedNudgeFiles().contents.at(std::string(name)));
            // Scripts are made executable, mode 0755.
            EXPECT_EQ(test::permissionsOf(home.plovik() / name), 0755u);
        }
        EXPECT_EQ(readFile(home.plovik() / "nudge.json"), test::shippedNudgeFiles().defaultConfig);
        EXPECT_EQ(readFile(home.command()), test::shippedNudgeFiles().commandFile);
        const auto installed = test::parsedObject(home.settingsText());
        // The written settings end in exactly one line feed.
        EXPECT_TRUE(home.settingsText().ends_with("}\n") && !home.settingsText().ends_with("\n\n"));
        // A second install still leaves a single guard hook.
        EXPECT_EQ(NudgeInstaller::ourGuardHooks(installed).size(), 1u);
        EXPECT_TRUE(home.installer().status().installed());

        home.installer().uninstall();
        EXPECT_EQ(fileIfAny(home.settings()), c.settingsAfterUninstall);
        // The backup folder and the user's nudge.json stay, while the state folder is emptied and
        // the command removed.
        EXPECT_EQ(namesIn(home.plovik()), (std::vector<std::string>{"backup", "nudge.json", "state"}));
        EXPECT_EQ(namesIn(home.state()), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(home.command()));
        EXPECT_EQ(home.installer().status().installed(), false);
    }
}

TEST_F(NudgeInstall, TheUsersOwnFilesSurvive) {
    ClaudeHome home;
    // Files the user put in Plovik's folders, one of them in state, and another command are left
    // as they were through two installs and two uninstalls.
    writeFile(home.plovik() / "nudge.json", "{\"red_k\": 120}");
    writeFile(home.state() / "limits.jsonl", "{\"t\":1}\n");
    writeFile(home.plovik() / "summary.json", "{}");
    writeFile(home.claude() / "commands/other.md", "mine");
    home.installer().install(true);
    // The second install runs a minute later and makes its own backup.
    home.installer(Instant{kInstallTime.micros + 60'000'000}).install(true);
    home.installer().uninstall();
    home.installer().uninstall();  // twice: finds nothing more to delete
    EXPECT_EQ(readFile(home.plovik() / "nudge.json"), "{\"red_k\": 120}");
    EXPECT_EQ(readFile(home.state() / "limits.jsonl"), "{\"t\":1}\n");
    EXPECT_EQ(readFile(home.plovik() / "summary.json"), "{}");
    EXPECT_EQ(readFile(home.claude() / "commands/other.md"), "mine");
    // With no settings.json at first and history kept, uninstall leaves only the raised period.
    EXPECT_EQ(home.settingsText(), "{\n  \"cleanupPeriodDays\": 365\n}\n");
}

// The user's own file, spaced and ordered by hand: what the uninstall gives back when nothing but the raised
// history period differs, and when the user changed the file after the install.
TEST_F(NudgeInstall, UninstallGivesTheUsersFileBackInTheirOwnOrderAndLayout) {
    const std::string statusLine = "    \"statusLine\" : {\"type\": \"command\",   \"command\": \"~/bin/mine.sh\"}";
    struct Case {
        const char* name;
        std::string settings;
        std::optional<std::string> addedAfterInstall;  // a member the user appends to the installed file
        std::string afterUninstall;
    };
    // An unchanged file comes back in its own bytes, differing only in the history period. The
    // member is appended with the file's own line ends, indent and spacing, raised in place when
    // present, or left alone when already 400. Once the user has changed the installed file, it is
    // written anew with a two-space indent, their members in order and the new one last.
    const Case cases[] = {
        {"history raised", "{\r\n" + statusLine + ",\r\n    \"theme\" : \"dark\"\r\n}",
         std::nullopt,
         "{\r\n" + statusLine + ",\r\n    \"theme\" : \"dark\",\r\n    \"cleanupPeriodDays\" : 365\r\n}"},
        {"history raised in place", "{\"cleanupPeriodDays\":30,\"statusLine\":{\"type\":\"command\",\"command\":\"x.sh\"}}\n",
         std::nullopt, "{\"cleanupPeriodDays\":365,\"statusLine\":{\"type\":\"command\",\"command\":\"x.sh\"}}\n"},
        {"one member", "{ \"statusLine\": {\"type\": \"command\", \"command\": \"x.sh\"} }", std::nullopt,
         "{ \"statusLine\": {\"type\": \"command\", \"command\": \"x.sh\"}, \"cleanupPeriodDays\": 365 }"},
        {"history already long", "{\n" + statusLine + ",\n\t\"cleanupPeriodDays\": 400\n}\n", std::nullopt,
         "{\n" + statusLine + ",\n\t\"cleanupPeriodDays\": 400\n}\n"},
        // Changed since: written anew, the user's members and their change in the user's order.
        {"changed after install", "{\n" + statusLine + ",\n    \"theme\": \"dark\"\n}\n", "\"model\": \"sonnet\"",
         "{\n"
         "  \"statusLine\": {\n"
         "    \"type\": \"command\",\n"
         "    \"command\": \"~/bin/mine.sh\"\n"
         "  },\n"
         "  \"theme\": \"dark\",\n"
         "  \"cleanupPeriodDays\": 365,\n"
         "  \"model\": \"sonnet\"\n"
         "}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClaudeHome home;
        home.writeSettings(c.settings);
        home.installer().install(true);
        if (c.addedAfterInstall) {
            std::string installed = home.settingsText();
            // Puts the user's member before the closing brace's line, after everything the install
            // wrote.
            installed.insert(installed.rfind("\n}"), ",\n  " + *c.addedAfterInstall);
            home.writeSettings(installed);
        }
        // The preview shows the same bytes; a file written anew is previewed without its final line feed.
        const std::string preview = home.installer().uninstallPlan().after;
        // Adds the line feed that the preview of a rewritten file leaves off.
        EXPECT_EQ(preview + (c.addedAfterInstall ? "\n" : ""), c.afterUninstall);
        home.installer().uninstall();
        EXPECT_EQ(home.settingsText(), c.afterUninstall);
    }
}

// The commands folder goes with Plovik's command when the install made it and nothing else was put in it.
TEST_F(NudgeInstall, UninstallTakesAwayTheCommandsFolderItMadeWhenEmpty) {
    struct Case {
        const char* name;
        bool folderBefore;
        std::optional<std::string> userFileAfterInstall;
        bool folderAfterUninstall;
    };
    // The folder goes only in the first case: the user's file keeps it in the second, and in the
    // third it existed before the install.
    const Case cases[] = {
        {"made by the install", false, std::nullopt, false},
        {"made by the install, then used", false, "mine.md", true},
        {"the user's, empty", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClaudeHome home;
        const fs::path commands = home.command().parent_path();
        if (c.folderBefore) fs::create_directories(commands);
        home.installer().install(true);
        if (c.userFileAfterInstall) writeFile(commands / *c.userFileAfterInstall, "mine");
        home.installer().uninstall();
        EXPECT_EQ(fs::exists(commands), c.folderAfterUninstall);
        EXPECT_FALSE(fs::exists(home.command()));
        if (c.userFileAfterInstall) {
            EXPECT_EQ(readFile(commands / *c.userFileAfterInstall), "mine");
        }
        EXPECT_EQ(namesIn(home.state()), std::vector<std::string>{});
    }
}

TEST_F(NudgeInstall, TwoInstallsInOneSecondShareTheirBackup) {
    ClaudeHome home;
    home.writeSettings("{\"a\": 1}");
    home.installer(Instant{kInstallTime.micros + 100}).install(true);
    const std::string afterFirst = home.settingsText();
    // Both instants fall in the same second, so this install's backup takes the first one's name.
    home.installer(Instant{kInstallTime.micros + 900'000}).install(true);
    EXPECT_EQ(namesIn(home.backups()), std::vector<std::string>{"settings.20250314-093005.json"});
    // That backup now holds what the second install read, the settings the first one wrote.
    EXPECT_EQ(readFile(home.backups() / "settings.20250314-093005.json"), afterFirst);
    // The before-install copy still holds the user's original.
    EXPECT_EQ(readFile(home.state() / "settings.before-install.json"), "{\"a\": 1}");
}

TEST_F(NudgeInstall, CommandFileIsWrittenOnlyWhenAbsentOrOurs) {
    const std::string& shipped = test::shippedNudgeFiles().commandFile;
    struct Case {
        std::optional<std::string> before;
        std::string afterInstall;
        bool keptByUninstall;
    };
    // The file is replaced and later deleted when absent, equal to the shipped one, or holding the
    // "Installed by Plovik." mark; any other text is kept through both steps.
    const Case cases[] = {
        {std::nullopt, shipped, false},
        {std::string("old Installed by Plovik."), shipped, false},
        {shipped, shipped, false},
        {std::string("my own /plovik"), "my own /plovik", true},
    };
    for (const Case& c : cases) {
        ClaudeHome home;
        if (c.before) writeFile(home.command(), *c.before);
        home.installer().install(true);
        EXPECT_EQ(readFile(home.command()), c.afterInstall);
        home.installer().uninstall();
        EXPECT_EQ(fs::exists(home.command()), c.keptByUninstall);
    }
    // One that cannot be read is never written or deleted.
    ClaudeHome home;
    // A folder at the command path cannot be read as a file, so install and uninstall leave it and
    // its contents.
    fs::create_directories(home.command() / "inside");
    home.installer().install(true);
    home.installer().uninstall();
    EXPECT_TRUE(fs::is_directory(home.command() / "inside"));
}

TEST_F(NudgeInstall, UnusableSettingsStopBeforeAnythingIsTouched) {
    // An array, a cut-off object and trailing text are each rejected by both steps before anything
    // is made beside settings.json.
    for (const char* text : {"[1, 2]", "{\"a\": ", "{} x"}) {
        ClaudeHome home;
        home.writeSettings(text);
        EXPECT_THROW(home.installer().install(true), NudgeInstaller::InstallError) << text;
        EXPECT_THROW(home.installer().uninstall(), NudgeInstaller::InstallError) << text;
        EXPECT_EQ(namesIn(home.claude()), std::vector<std::string>{"settings.json"});
        EXPECT_EQ(home.settingsText(), text);
    }
    // A settings.json that exists but cannot be read is not a missing one.
    ClaudeHome home;
    // A folder named settings.json fails with FileError instead of being taken as absent.
    fs::create_directories(home.settings());
    EXPECT_THROW(home.installer().install(true), FileError);
    EXPECT_THROW(home.installer().uninstall(), FileError);
    EXPECT_EQ(namesIn(home.claude()), std::vector<std::string>{"settings.json"});
}

TEST_F(NudgeInstall, AFailedStepLeavesSettingsAsTheyWereAndALaterInstallCompletes) {
    ClaudeHome home;
    home.writeSettings("{\"theme\": \"dark\"}");
    // The guard script's write then fails partway through install.
    fs::create_directories(home.plovik() / "plovik-guard.sh");  // the guard script cannot be written
    EXPECT_THROW(home.installer().install(true), FileError);
    EXPECT_EQ(home.settingsText(), "{\"theme\": \"dark\"}");
    // The copy of the original was made before the failing step, and settings.json was never
    // replaced.
    EXPECT_EQ(readFile(home.state() / "settings.before-install.json"), "{\"theme\": \"dark\"}");
    EXPECT_FALSE(fs::exists(home.command()));

    fs::remove(home.plovik() / "plovik-guard.sh");
    // With the obstacle gone the install completes, and the copy still holds the original.
    home.installer().install(true);
    EXPECT_TRUE(home.installer().status().installed());
    EXPECT_EQ(readFile(home.state() / "settings.before-install.json"), "{\"theme\": \"dark\"}");

    // Uninstall writes settings.json before deleting anything: when that write fails, every file stays.
    ClaudeHome broken;
    broken.installer().install(false);
    fs::remove(broken.settings());
    // Uninstall fails reading this folder and deletes nothing, so the guard script remains.
    fs::create_directories(broken.settings() / "x");  // now a folder: reading it fails first
    EXPECT_THROW(broken.installer().uninstall(), FileError);
    EXPECT_TRUE(fs::exists(broken.plovik() / "plovik-guard.sh"));
}

TEST_F(NudgeInstall, ALinkedSettingsFileIsWrittenThroughAndKeepsItsMode) {
    ClaudeHome home;
    const fs::path target = home.claude().parent_path() / "dotfiles/claude-settings.json";
    writeFile(target, R"({"statusLine": {"command": "mine.sh"}})");
    ::chmod(target.c_str(), 0600);
    // settings.json becomes a relative link to a file of mode 0600.
    fs::create_symlink("../dotfiles/claude-settings.json", home.settings());

    home.installer().install(false);
    // Install writes through the link: the link stays, and the target gets the guard hook and
    // keeps its mode.
    EXPECT_TRUE(fs::is_symlink(home.settings()));
    EXPECT_EQ(NudgeInstaller::ourGuardHooks(test::parsedObject(readFile(target))).size(), 1u);
    EXPECT_EQ(permissionsOf(target), 0600u);
    // Copies of the settings are no more readable than the file.
    EXPECT_EQ(permissionsOf(home.state() / "settings.before-install.json"), 0600u);
    EXPECT_EQ(permissionsOf(home.backups() / "settings.20250314-093005.json"), 0600u);
    EXPECT_EQ(permissionsOf(home.state() / "previous-statusline.json"), 0600u);

    home.installer().uninstall();
    EXPECT_TRUE(fs::is_symlink(home.settings()));
    // Uninstall restores the target's original text, still through the link.
    EXPECT_EQ(readFile(target), R"({"statusLine": {"command": "mine.sh"}})");
    EXPECT_EQ(permissionsOf(target), 0600u);
}

TEST_F(NudgeInstall, AChangeMadeWhileInstallingIsNotOverwritten) {
    ClaudeHome home;
    home.writeSettings("{\"a\": 1}");
    // The clock is read for the backup's name, between reading settings.json and replacing it: Claude Code
    // writing the file at that moment is simulated there.
    NudgeInstaller installer(home.claude(), test::shippedNudgeFiles(), [&] {
        writeFile(home.settings(), "{\"a\": 2}");
        return kInstallTime;
    });
    try {
        installer.install(true);
        FAIL() << "the change must be noticed";
    } catch (const NudgeInstaller::InstallError& error) {
        // The error gives its kind and the file, and the user's change stays in place.
        EXPECT_EQ(error.kind(), NudgeInstaller::InstallError::Kind::settingsChanged);
        EXPECT_EQ(error.path(), home.settings().string());
    }
    EXPECT_EQ(home.settingsText(), "{\"a\": 2}");

    // The same test guards the uninstall's write and a project's removal: a file that appeared or changed.
    ClaudeHome other;
    // With nullopt the file must still be missing; otherwise its text must match exactly, so a
    // trailing space counts as a change.
    EXPECT_NO_THROW(NudgeInstaller::checkUnchanged(other.settings(), std::nullopt));
    other.writeSettings("{}");
    EXPECT_THROW(NudgeInstaller::checkUnchanged(other.settings(), std::nullopt), NudgeInstaller::InstallError);
    EXPECT_THROW(NudgeInstaller::checkUnchanged(other.settings(), "{} "), NudgeInstaller::InstallError);
    EXPECT_NO_THROW(NudgeInstaller::checkUnchanged(other.settings(), "{}"));
}

TEST_F(NudgeInstall, UninstallWithoutInstallWritesAnEmptyObject) {
    ClaudeHome home;
    // With no settings.json and nothing installed, uninstall still writes an empty object.
    home.installer().uninstall();
    EXPECT_EQ(home.settingsText(), "{}\n");
}

}  // namespace
}  // namespace plovik
