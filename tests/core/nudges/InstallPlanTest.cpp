/*
 * Tests how NudgeInstaller plans and rewrites settings.json: shell quoting of paths, the
 * before/after text and notes of install and uninstall plans, and the installSettings,
 * uninstallSettings and removingGuard transforms on parsed objects. Each test builds a fresh
 * ClaudeHome and writes settings, state or command files into it. It then compares the installer's
 * output with exact expected text, so layout and member order count as well as values. Several
 * checks tie a plan to the real operation, such as a promised backup against the files left in the
 * backups folder.
 */
#include "core/common/Errors.h"
#include "core/common/Json.h"
#include "tests/core/nudges/NudgeTestSupport.h"

#include <gtest/gtest.h>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::ClaudeHome;
using test::parsedObject;
using test::writeFile;

// Renders through the installer's own settingsText, so expectations compare the exact bytes an
// install would write, not just equal values.
std::string renderedObject(const JSONValue::Object& object) { return NudgeInstaller::settingsText(object); }

// What an install makes of settings that hold nothing of the nudges.
std::string freshSettingsText(const ClaudeHome& home) {
    // Depends on the home because both commands embed paths under it. Here cleanupPeriodDays comes
    // first, the guard is the only hook group under UserPromptSubmit, and there is no trailing
    // newline.
    return "{\n"
           "  \"cleanupPeriodDays\": 365,\n"
           "  \"hooks\": {\n"
           "    \"UserPromptSubmit\": [\n"
           "      {\n"
           "        \"hooks\": [\n"
           "          {\n"
           "            \"command\": \"" + test::guardCommand(home) + "\",\n"
           "            \"type\": \"command\"\n"
           "          }\n"
           "        ]\n"
           "      }\n"
           "    ]\n"
           "  },\n"
           "  \"statusLine\": {\n"
           "    \"command\": \"" + test::statusLineCommand(home) + "\",\n"
           "    \"type\": \"command\"\n"
           "  }\n"
           "}";
}

TEST(NudgeInstallerPlan, ShellQuotingJudgesWholeCharacters) {
    // Each pair is an input and its expected quoting. Plain paths, including non-ASCII letters and
    // digits, pass unchanged, and the empty string stays empty. Anything with a space, quote,
    // tilde, dollar or non-letter is wrapped in single quotes, and an inner ' becomes '\''.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"/Users/me/.claude/plovik/plovik-statusline.sh", "/Users/me/.claude/plovik/plovik-statusline.sh"},
        {"/Users/Jos\u00E9/Caf\u00E9/\u0661\u0662/\u6587\u4EF6/x_y-z", "/Users/Jos\u00E9/Caf\u00E9/\u0661\u0662/\u6587\u4EF6/x_y-z"},
        {"/Users/Jose\u0301/x", "/Users/Jose\u0301/x"},  // a letter and its combining accent: one character
        {"/my projects/x", "'/my projects/x'"},
        {"/Users/o'neil/x", "'/Users/o'\\''neil/x'"},
        {"~/x", "'~/x'"},
        {"/a$b", "'/a$b'"},
        {"/a\u00A0b", "'/a\u00A0b'"},  // a no-break space is no letter
        // A prepended letter joins with what follows into one character; the ";" inside it must be quoted.
        {"/a\u0D4E;b", "'/a\u0D4E;b'"},
    };
    // The input is streamed after a failure so the failing case is named.
    for (const auto& [text, quoted] : cases) EXPECT_EQ(NudgeInstaller::shellQuoted(text), quoted) << text;
}

TEST(NudgeInstallerPlan, InstallPlanWithoutSettings) {
    ClaudeHome home;
    // The argument is keepHistory; true asks for the 365-day cleanup period.
    const auto plan = home.installer().installPlan(true);
    // With no file the plan shows a placeholder, not an empty string, as "before".
    EXPECT_EQ(plan.before, "(no settings.json yet)");
    EXPECT_EQ(plan.after, freshSettingsText(home));
    const std::string p = home.plovik().string();
    // No backup note is expected here, since there is no file to back up. The history note is
    // present because no period is set.
    EXPECT_EQ(plan.notes, (std::vector<std::string>{
                              "Copy the status line and comeback guard scripts to " + p + ".",
                              "Create nudge.json with the default thresholds.",
                              "Keep chat history for 365 days instead of Claude Code's default 30, so Plovik can show trends.",
                              "Add the /plovik command (" + home.command().string() +
                                  "): Claude reads Plovik's summary and comments on it, only when you type /plovik.",
                          }));

    // A file of white space is backed up as it stands, so its plan promises the backup.
    home.writeSettings(" \n\t\r\n");
    // Whitespace-only settings plan the same result as a missing file, but the bytes are kept
    // verbatim as "before" and get a backup.
    const auto blank = home.installer().installPlan(true);
    EXPECT_EQ(blank.before, " \n\t\r\n");
    EXPECT_EQ(blank.after, freshSettingsText(home));
    EXPECT_EQ(blank.notes.back(), "Save a backup of settings.json in " + p + "/backup first.");
}

// The plan's last sentence promises a backup: exactly the installs that then make one promise it.
TEST(NudgeInstallerPlan, BackupIsPromisedOnlyWhereTheInstallMakesOne) {
    // No file, a blank file and an empty object: only the first should produce neither a backup
    // promise nor a backup.
    const std::optional<std::string> cases[] = {std::nullopt, std::string(" \n"), std::string("{}")};
    for (const std::optional<std::string>& settings : cases) {
        SCOPED_TRACE(settings.value_or("(no settings.json)"));
        ClaudeHome home;
        if (settings) home.writeSettings(*settings);
        const auto plan = home.installer().installPlan(true);
        // The backup promise, when present, is always the last note.
        const bool promised = plan.notes.back().starts_with("Save a backup of settings.json");
        home.installer().install(true);
        // A backups folder that exists but is empty counts as no backup.
        const bool made = fs::exists(home.backups()) && !fs::is_empty(home.backups());
        EXPECT_EQ(promised, made);
        EXPECT_EQ(made, settings.has_value());
    }
}

TEST(NudgeInstallerPlan, InstallPlanNotesFollowWhatIsThere) {
    ClaudeHome home;
    writeFile(home.plovik() / "nudge.json", "{}");
    // This command file has no Plovik marker, so the plan must leave it alone and say so.
    writeFile(home.command(), "---\ndescription: mine\n---\n");
    // The period 400 is already above 365, so no history note is expected. The foreign status line
    // is named in the replace note.
    const std::string settings = R"({"statusLine": {"type": "command", "command": "~/bin/mine.sh"}, "cleanupPeriodDays": 400})";
    home.writeSettings(settings);
    auto plan = home.installer().installPlan(true);
    EXPECT_EQ(plan.before, settings);
    EXPECT_EQ(plan.notes, (std::vector<std::string>{
                              "Copy the status line and comeback guard scripts to " + home.plovik().string() + ".",
                              "Replace your current status line (~/bin/mine.sh). It is saved and comes back if you uninstall.",
                              "Leave " + home.command().string() + " alone: it isn't Plovik's, so the /plovik command stays yours.",
                              "Save a backup of settings.json in " + home.backups().string() + " first.",
                          }));

    // Already ours, and the command file current: neither sentence.
    writeFile(home.command(), test::shippedNudgeFiles().commandFile);
    // A status line command that mentions plovik-statusline.sh, even behind "sh", counts as ours.
    // A command file equal to the shipped one needs no note either.
    home.writeSettings(R"({"statusLine": {"command": "sh plovik-statusline.sh"}, "cleanupPeriodDays": 365})");
    plan = home.installer().installPlan(true);
    // Only the copy-scripts and backup notes remain.
    EXPECT_EQ(plan.notes.size(), 2u);
}

TEST(NudgeInstallerPlan, HistoryPeriodIsRaisedTo365UnlessAlreadyLonger) {
    struct Case {
        const char* current;  // the cleanupPeriodDays member, or "" for none
        bool keepHistory;
        const char* after;    // its value afterwards, as written
        bool note;
    };
    // A number of at least 365 is kept as written, e.g. 365.5 or 1e30. Anything lower or not a
    // number becomes 365 with a note: 364.9, -1e30, the string "90", true and null. With
    // keepHistory false, 30 stays and no note is given.
    const Case cases[] = {
        {"", true, "365", true},           {"30", true, "365", true},         {"365", true, "365", false},
        {"400", true, "400", false},       {"364.9", true, "365", true},      {"365.5", true, "365.5", false},
        {"\"90\"", true, "365", true},     {"1e30", true, "1e30", false},     {"-1e30", true, "365", true},
        {"true", true, "365", true},       {"null", true, "365", true},       {"30", false, "30", false},
    };
    for (const Case& c : cases) {
        ClaudeHome home;
        // An empty current means settings of just "{}".
        home.writeSettings(*c.current ? std::string("{\"cleanupPeriodDays\": ") + c.current + "}" : "{}");
        const auto plan = home.installer().installPlan(c.keepHistory);
        const bool noted = std::find_if(plan.notes.begin(), plan.notes.end(), [](const std::string& note) {
                               return note.starts_with("Keep chat history");
                           }) != plan.notes.end();
        EXPECT_EQ(noted, c.note) << c.current;
        // Matches the member followed by ",\n", which only holds because cleanupPeriodDays is
        // written before the hooks member.
        EXPECT_NE(plan.after.find(std::string("\"cleanupPeriodDays\": ") + c.after + ",\n"), std::string::npos)
            << c.current << "\n" << plan.after;
    }
    ClaudeHome home;
    // Without keepHistory, a fresh install adds no cleanupPeriodDays at all.
    EXPECT_EQ(home.installer().installPlan(false).after.find("cleanupPeriodDays"), std::string::npos);
}

TEST(NudgeInstallerPlan, InstallTakesOurGuardOutWhereverItIsAndAddsItOnce) {
    ClaudeHome home;
    const NudgeInstaller installer = home.installer();
    // The input spreads old guard entries over several groups, with an empty group, a non-object
    // entry, a guard under Stop and a repeated statusLine key. The second argument false adds no
    // cleanup period.
    const auto once = installer.installSettings(parsedObject(R"({
        "hooks": {
            "UserPromptSubmit": [
                {"matcher": "x", "hooks": [{"type": "command", "command": "mine.sh"}, {"command": "old/plovik-guard.sh"}]},
                {"hooks": []},
                "odd",
                {"hooks": [{"command": "plovik-guard.sh"}]}
            ],
            "Stop": [{"hooks": [{"command": "plovik-guard.sh"}]}]
        },
        "statusLine": "text", "statusLine": {"command": "other.sh"}
    })"), false);
    // Installing over its own result must change nothing.
    const auto twice = installer.installSettings(once, false);
    EXPECT_EQ(renderedObject(twice), renderedObject(once));
    // The expected result drops guard entries and emptied groups from UserPromptSubmit only, keeps
    // "odd" and the user's hook, and appends one fresh guard group. The Stop guard is left as it
    // was.
    EXPECT_TRUE(SettingsJson::sameValue(JSONValue::object(once), JSONValue::object(parsedObject(R"({
        "hooks": {
            "UserPromptSubmit": [
                {"matcher": "x", "hooks": [{"type": "command", "command": "mine.sh"}]},
                "odd",
                {"hooks": [{"type": "command", "command": ")" + test::guardCommand(home) + R"("}]}
            ],
            "Stop": [{"hooks": [{"command": "plovik-guard.sh"}]}]
        },
        "statusLine": {"type": "command", "command": ")" + test::statusLineCommand(home) + R"("}
    })"))))
        << renderedObject(once);
    EXPECT_EQ(renderedObject(once).find("\"statusLine\": \"text\""), std::string::npos) << "a repeated key is set once";

    // "hooks" that is no object is replaced on install and left alone on uninstall.
    const auto listHooks = installer.installSettings(parsedObject(R"({"hooks": [1]})"), false);
    EXPECT_EQ(NudgeInstaller::ourGuardHooks(listHooks).size(), 1u);
    EXPECT_EQ(renderedObject(installer.uninstallSettings(parsedObject(R"({"hooks": [1]})")).settings), "{\n  \"hooks\": [\n    1\n  ]\n}");
}

TEST(NudgeInstallerPlan, RemovingGuardKeepsEverythingElseInOrder) {
    // std::get throws if the decoded value is not an array, so the literal must stay a JSON array.
    const auto groups = std::get<JSONValue::Array>(JSONValue::fromDecoded(JsonDecoder().decode(R"([
        "x",
        {"matcher": "m"},
        {"hooks": "not a list"},
        {"hooks": [{"command": "a/plovik-guard.sh"}]},
        {"hooks": []},
        {"hooks": [7, {"command": 5}, {"command": "plovik-guard.sh --x"}, {"type": "command"}], "matcher": "k"}
    ])")).payload());
    // Removes entries whose command string contains plovik-guard.sh, even with arguments.
    // Non-objects, non-string commands and malformed groups are kept in order. Groups left with an
    // empty hooks list are dropped, including one that was empty from the start.
    const auto kept = NudgeInstaller::removingGuard(groups);
    EXPECT_EQ(JSONValue::array(kept).compact(),
              R"(["x",{"matcher":"m"},{"hooks":"not a list"},{"hooks":[7,{"command":5},{"type":"command"}],"matcher":"k"}])");
}

TEST(NudgeInstallerPlan, UninstallSettingsGiveBackTheSavedStatusLineOnlyForOurs) {
    ClaudeHome home;
    const NudgeInstaller installer = home.installer();
    const std::string ours = R"({"statusLine": {"command": "plovik-statusline.sh"}, "hooks": {"UserPromptSubmit": [{"hooks": []}]}})";
    // With no saved status line, removing our status line and the emptied hooks leaves an empty
    // object.
    EXPECT_EQ(renderedObject(installer.uninstallSettings(parsedObject(ours)).settings), "{}");

    // A saved previous status line replaces ours on uninstall.
    writeFile(home.state() / "previous-statusline.json", R"({"command":"~/bin/mine.sh","type":"command"})");
    EXPECT_EQ(renderedObject(installer.uninstallSettings(parsedObject(ours)).settings),
              "{\n  \"statusLine\": {\n    \"command\": \"~/bin/mine.sh\",\n    \"type\": \"command\"\n  }\n}");
    // A status line that is not ours is kept, and the saved one is ignored.
    const std::string theirs = R"({"statusLine": {"command": "theirs.sh"}})";
    EXPECT_EQ(renderedObject(installer.uninstallSettings(parsedObject(theirs)).settings),
              "{\n  \"statusLine\": {\n    \"command\": \"theirs.sh\"\n  }\n}");

    // A saved file that is not a JSON object is treated as if none were saved.
    for (const char* unusable : {"[1]", "not json"}) {
        writeFile(home.state() / "previous-statusline.json", unusable);
        EXPECT_EQ(renderedObject(installer.uninstallSettings(parsedObject(ours)).settings), "{}");
    }
    // A state file that exists but cannot be read stops the operation instead of being taken as absent.
    fs::remove(home.state() / "previous-statusline.json");
    // A folder at the state file's path makes the read fail, which must throw FileError rather
    // than count as absent.
    fs::create_directories(home.state() / "previous-statusline.json");
    EXPECT_THROW(installer.uninstallSettings(parsedObject(ours)), FileError);
}

TEST(NudgeInstallerPlan, UninstallRestoresTheSnapshotOnlyWhenTheObjectsAreEqual) {
    ClaudeHome home;
    const NudgeInstaller installer = home.installer();
    // Another layout, member order and number form than the pretty text: equal as JSON values.
    const std::string snapshot = "{\"z\":[1,{\"b\":2.0,\"a\":\"x/y\"}],\r\n\"cleanupPeriodDays\":3.65e2}";
    writeFile(home.state() / "settings.before-install.json", snapshot);

    // After an install and an uninstall the object equals the snapshot, so the snapshot's original
    // bytes are offered for restore.
    const auto same = installer.uninstallSettings(installer.installSettings(parsedObject(snapshot), true));
    EXPECT_EQ(same.restoreBytes, snapshot);
    // 2.5 differs from 2.0, so nothing is restored.
    const auto changed = installer.uninstallSettings(parsedObject(R"({"z": [1, {"a": "x/y", "b": 2.5}], "cleanupPeriodDays": 365})"));
    EXPECT_EQ(changed.restoreBytes, std::nullopt);
    const auto reordered = installer.uninstallSettings(parsedObject(R"({"z": [{"a": "x/y", "b": 2}, 1], "cleanupPeriodDays": 365})"));
    EXPECT_EQ(reordered.restoreBytes, std::nullopt) << "arrays keep their order";
}

TEST(NudgeInstallerPlan, UninstallPlan) {
    ClaudeHome home;
    // The uninstall placeholder differs from the install one, and the result is an empty object.
    EXPECT_EQ(home.installer().uninstallPlan().before, "(no settings.json)");
    EXPECT_EQ(home.installer().uninstallPlan().after, "{}");

    home.writeSettings(R"({"statusLine": {"command": "/bin/bash plovik-statusline.sh"}, "cleanupPeriodDays": 365})");
    writeFile(home.state() / "previous-statusline.json", R"({"command":"mine.sh"})");
    // This text is taken as Plovik's command file, so the plan promises to remove it.
    writeFile(home.command(), "Installed by Plovik.");
    const std::string p = home.plovik().string();
    auto plan = home.installer().uninstallPlan();
    EXPECT_EQ(plan.notes, (std::vector<std::string>{
                              "Remove the Plovik status line and comeback guard from settings.json.",
                              "Delete the scripts. Your thresholds and recorded data in " + p + " are kept.",
                              "Bring back your previous status line.",
                              "Remove the /plovik command (" + home.command().string() + ").",
                          }));
    // The restored status line takes the old one's place, before the kept cleanupPeriodDays.
    EXPECT_EQ(plan.after, "{\n  \"statusLine\": {\n    \"command\": \"mine.sh\"\n  },\n  \"cleanupPeriodDays\": 365\n}");

    // A saved status line beside one that is not ours stays where it is, and is not promised back.
    home.writeSettings(R"({"statusLine": {"command": "other.sh"}})");
    plan = home.installer().uninstallPlan();
    // The third note is the command removal, since the status line is not ours and nothing is
    // promised back.
    EXPECT_EQ(plan.notes.size(), 3u);
    EXPECT_EQ(plan.notes[2], "Remove the /plovik command (" + home.command().string() + ").");

    // Equal to the snapshot: the plan shows the user's own bytes.
    fs::remove(home.state() / "previous-statusline.json");
    writeFile(home.state() / "settings.before-install.json", "{ \"cleanupPeriodDays\" : 400 }");
    // Settings written by an install of 400 (kept, since above 365) undo to a value equal to the
    // snapshot. The plan then shows the snapshot's own spacing.
    home.writeSettings(renderedObject(home.installer().installSettings(parsedObject("{\"cleanupPeriodDays\": 400}"), true)));
    EXPECT_EQ(home.installer().uninstallPlan().after, "{ \"cleanupPeriodDays\" : 400 }");
    // Only the raised period added: not equal, so the pretty text that keeps 365.
    writeFile(home.state() / "settings.before-install.json", "{}");
    // The install added 365 to an empty object. Uninstall keeps that period, so the result differs
    // from the "{}" snapshot.
    home.writeSettings(renderedObject(home.installer().installSettings({}, true)));
    EXPECT_EQ(home.installer().uninstallPlan().after, "{\n  \"cleanupPeriodDays\": 365\n}");
}

TEST(NudgeInstallerPlan, PlansFailOnSettingsThatAreNotAnObject) {
    ClaudeHome home;
    // Valid JSON that is not an object must make both plans throw InstallError.
    home.writeSettings("[]");
    EXPECT_THROW(home.installer().installPlan(true), NudgeInstaller::InstallError);
    EXPECT_THROW(home.installer().uninstallPlan(), NudgeInstaller::InstallError);
}

}  // namespace
}  // namespace plovik
