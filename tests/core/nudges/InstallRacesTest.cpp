// Install and uninstall under real use: other programs writing settings.json meanwhile, an operation killed at
// any step, files the user protected or that Plovik cannot write back, failures that must name their file.

#include "core/common/Errors.h"
#include "tests/core/nudges/NudgeTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::ClaudeHome;
using test::fileIfAny;
using test::readFile;
using test::writeFile;
using Kind = NudgeInstaller::InstallError::Kind;

// The kind of InstallError that the call throws; nothing when it throws none.
std::optional<Kind> installErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const NudgeInstaller::InstallError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// Every file under the folder whose name marks a temporary file of an atomic write.
std::vector<std::string> temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(entry.path().string());
    return found;
}

constexpr const char* kUserSettings =
    "{\n  \"cleanupPeriodDays\": 400,\n\t\"model\": \"opus\",\r\n  \"statusLine\": {\"type\": \"command\", "
    "\"command\": \"~/bin/mine.sh\"}\n}\n";

// An editor saving in place empties the file first and writes its bytes a moment later. Plovik must not take
// the gap for an empty file: that would replace the user's settings with its entries alone and keep 0-byte
// copies of them.
TEST(NudgeInstallRaces, AnInPlaceWriteUnderWayIsRefusedAndLosesNothing) {
    ClaudeHome home;
    home.writeSettings(kUserSettings);
    std::atomic<bool> emptied = false;
    std::thread writer([&] {
        const int fd = ::open(home.settings().c_str(), O_WRONLY | O_TRUNC);
        emptied = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const std::string bytes = kUserSettings;
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    });
    while (!emptied) std::this_thread::yield();
    const std::optional<Kind> error = installErrorOf([&] { home.installer().install(true); });
    writer.join();
    EXPECT_EQ(error, Kind::settingsChanged);
    EXPECT_EQ(home.settingsText(), kUserSettings);
    EXPECT_FALSE(fs::exists(home.state() / "settings.before-install.json"));
    EXPECT_FALSE(fs::exists(home.backups()) && !fs::is_empty(home.backups()));

    // A file that is empty and stays so is simply empty.
    ClaudeHome quiet;
    quiet.writeSettings("");
    const fs::file_time_type past = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    fs::last_write_time(quiet.settings(), past);
    EXPECT_NO_THROW(quiet.installer().install(false));
    EXPECT_EQ(fileIfAny(quiet.state() / "settings.before-install.json"), "");
}

// A change made while the new settings.json is written and synced, in place or by replacing the file (even
// with the same bytes), is found right before the rename and never overwritten.
TEST(NudgeInstallRaces, AChangeDuringTheWriteIsFoundBeforeTheRename) {
    struct Case {
        const char* what;
        bool uninstall;
        bool replace;  // an atomic replace; otherwise a write in place
        std::string edited;
    };
    const Case cases[] = {
        {"install, replaced", false, true, "{\"model\": \"sonnet\"}"},
        {"install, replaced by the same bytes", false, true, kUserSettings},
        {"install, written in place", false, false, "{\"model\": \"haiku\", \"x\": 1}"},
        {"uninstall, replaced", true, true, "{\"model\": \"sonnet\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClaudeHome home;
        home.writeSettings(kUserSettings);
        if (c.uninstall) home.installer().install(true);
        NudgeInstaller installer = home.installer();
        installer.beforeFileStep = [&](std::string_view step) {
            if (step != "rename settings.json") return;
            if (c.replace) {
                writeFile(home.claude() / "edited.json", c.edited);
                fs::rename(home.claude() / "edited.json", home.settings());
            } else {
                writeFile(home.settings(), c.edited);
            }
        };
        const std::optional<Kind> error =
            installErrorOf([&] { c.uninstall ? installer.uninstall() : installer.install(true); });
        EXPECT_EQ(error, Kind::settingsChanged);
        EXPECT_EQ(home.settingsText(), c.edited);
        EXPECT_EQ(temporaries(home.claude()), std::vector<std::string>{});
    }
}

// Each file operation of an install, and then of an uninstall, is stopped by SIGKILL in turn. Whatever was left,
// the next status or install removes Plovik's temporary files, and an uninstall gives the user's bytes back.
TEST(NudgeInstallRaces, KilledAtAnyStepNothingIsLeftAndUninstallGivesTheSettingsBack) {
    // Runs the operation in a child killed at its step number `stopAt`; whether it was killed.
    const auto killedAt = [](const ClaudeHome& home, bool uninstall, int stopAt) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            NudgeInstaller installer = home.installer();
            int steps = 0;
            installer.beforeFileStep = [&](std::string_view) {
                if (++steps == stopAt) ::raise(SIGKILL);
            };
            try {
                uninstall ? installer.uninstall() : installer.install(true);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "step " << stopAt;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    };
    // Temporary files count as stale by this installer's clock, an hour after they were made.
    const auto later = [](const ClaudeHome& home) {
        return NudgeInstaller(home.claude(), test::shippedNudgeFiles(),
                              [] { return Instant{Instant::now().micros + 3'600'000'000}; });
    };

    int kills = 0, temporariesLeft = 0;
    for (bool uninstall : {false, true}) {
        for (int stopAt = 1;; ++stopAt) {
            ClaudeHome home;
            home.writeSettings(kUserSettings);
            if (uninstall) home.installer().install(true);
            if (!killedAt(home, uninstall, stopAt)) break;
            ++kills;
            if (!temporaries(home.claude()).empty()) ++temporariesLeft;

            // The next status (or install) clears what the killed operation left.
            if (stopAt % 2) {
                EXPECT_NO_THROW(later(home).status());
            } else {
                EXPECT_NO_THROW(later(home).install(true));
            }
            EXPECT_EQ(temporaries(home.claude()), std::vector<std::string>{})
                << (uninstall ? "uninstall" : "install") << " step " << stopAt;
            if (stopAt % 2) {
                EXPECT_NO_THROW(home.installer().install(true));
            }
            EXPECT_NO_THROW(home.installer().uninstall());
            EXPECT_EQ(home.settingsText(), kUserSettings)
                << (uninstall ? "uninstall" : "install") << " step " << stopAt;
        }
    }
    // Every step of both operations was reached, and some kills did leave temporary files to clear.
    EXPECT_GT(kills, 20);
    EXPECT_GT(temporariesLeft, 5);
    std::cout << "killed " << kills << " times; " << temporariesLeft << " of them left temporary files\n";
}

TEST(NudgeInstallRaces, StaleTemporariesOfPlovikAloneAreRemoved) {
    ClaudeHome home;
    home.installer().install(true);
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    struct Case {
        fs::path file;
        bool stale;
        bool removed;
    };
    const Case cases[] = {
        {home.claude() / ".settings.json.tmp-a1b2c3d4", true, true},
        {home.plovik() / ".plovik-guard.sh.tmp-zz99aa00", true, true},
        {home.backups() / ".settings.20250314-093005.json.tmp-00000000", true, true},
        {home.claude() / "commands/.plovik.md.tmp-abcdefgh", true, true},
        // Another write may be under way.
        {home.claude() / ".settings.json.tmp-fresh000", false, false},
        // Not Plovik's naming.
        {home.claude() / ".other.json.tmp-a1b2c3d4", true, false},
        {home.claude() / ".settings.json.tmp-a1b2c3d", true, false},
        {home.claude() / ".settings.json.tmp-A1B2C3D4", true, false},
    };
    for (const Case& c : cases) {
        writeFile(c.file, "half");
        if (c.stale) fs::last_write_time(c.file, old);
    }
    NudgeInstaller(home.claude(), test::shippedNudgeFiles()).status();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(c.file), !c.removed) << c.file;
}

// A settings.json the user made read-only is not replaced behind their back. The permission bits are read, not
// tried, so the refusal holds for root too.
TEST(NudgeInstallRaces, AReadOnlySettingsFileIsRefused) {
    ClaudeHome home;
    home.writeSettings(kUserSettings);
    fs::permissions(home.settings(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        home.installer().install(true);
        FAIL() << "a read-only settings.json must be refused";
    } catch (const NudgeInstaller::InstallError& error) {
        EXPECT_EQ(error.kind(), Kind::settingsReadOnly);
        EXPECT_EQ(std::string(error.what()),
                  home.settings().string() + " is read-only, so Plovik left it untouched. Make it writable to go on.");
    }
    EXPECT_FALSE(fs::exists(home.plovik()));
    EXPECT_EQ(installErrorOf([&] { home.installer().uninstall(); }), Kind::settingsReadOnly);
    EXPECT_EQ(home.settingsText(), kUserSettings);
    EXPECT_EQ(test::permissionsOf(home.settings()), 0444u);
}

// A settings.json that the install could not replace at its end is refused before anything is written, so no
// half install is left: a link to a file that is gone, a file of another user's (which replacing would make this
// user's). Ownership is read, not tried, so the refusal holds for root too.
TEST(NudgeInstallRaces, ASettingsFileThatCannotBeReplacedIsRefusedFirst) {
    constexpr uid_t kOtherUser = 4242;
    struct Case {
        const char* what;
        std::function<void(const ClaudeHome&)> arrange;
        Kind kind;
        std::function<std::string(const ClaudeHome&)> text;
    };
    const auto outside = [](const ClaudeHome& h) { return h.claude().parent_path() / "dotfiles"; };
    const Case cases[] = {
        {"a link into a folder that is gone",
         [&](const ClaudeHome& h) { fs::create_symlink(outside(h) / "settings.json", h.settings()); }, Kind::settingsBrokenLink,
         [&](const ClaudeHome& h) {
             return h.settings().string() + " is a link to " + (outside(h) / "settings.json").string() +
                    ", which does not exist, so Plovik left it untouched.";
         }},
        {"a relative link to a file that is gone",
         [&](const ClaudeHome& h) {
             fs::create_directories(outside(h));
             fs::create_symlink("../dotfiles/claude.json", h.settings());
         },
         Kind::settingsBrokenLink,
         [](const ClaudeHome& h) {
             return h.settings().string() + " is a link to " + (h.claude() / "../dotfiles/claude.json").string() +
                    ", which does not exist, so Plovik left it untouched.";
         }},
        {"another user's file",
         [](const ClaudeHome& h) {
             h.writeSettings(kUserSettings);
             EXPECT_EQ(::chown(h.settings().c_str(), kOtherUser, kOtherUser), 0);
         },
         Kind::settingsNotOwned,
         [](const ClaudeHome& h) { return h.settings().string() + " belongs to another user, so Plovik left it untouched."; }},
        {"a link to another user's file",
         [&](const ClaudeHome& h) {
             writeFile(outside(h) / "claude.json", kUserSettings);
             EXPECT_EQ(::chown((outside(h) / "claude.json").c_str(), kOtherUser, kOtherUser), 0);
             fs::create_symlink(outside(h) / "claude.json", h.settings());
         },
         Kind::settingsNotOwned,
         [](const ClaudeHome& h) { return h.settings().string() + " belongs to another user, so Plovik left it untouched."; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClaudeHome home;
        c.arrange(home);
        const auto before = fs::symlink_status(home.settings()).type();
        const std::optional<std::string> bytes = fileIfAny(home.settings());
        for (bool uninstall : {false, true}) {
            try {
                uninstall ? home.installer().uninstall() : home.installer().install(true);
                ADD_FAILURE() << "not refused";
            } catch (const NudgeInstaller::InstallError& error) {
                EXPECT_EQ(error.kind(), c.kind);
                EXPECT_EQ(std::string(error.what()), c.text(home));
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(home.claude())) names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
            EXPECT_EQ(fs::symlink_status(home.settings()).type(), before);
            EXPECT_EQ(fileIfAny(home.settings()), bytes);
        }
        if (bytes) {
            struct stat info {};
            EXPECT_EQ(::stat(home.settings().c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, kOtherUser);
        }
    }
}

// Claude Code's reader takes a lone half of a character pair; Plovik cannot write one back, so the file is
// refused as it is, with what was refused and where.
TEST(NudgeInstallRaces, ALoneSurrogateIsRefusedByPlace) {
    struct Case {
        std::string settings;
        std::optional<std::string> refused;  // the error's text after the path; nothing: the install goes through
    };
    const std::vector<Case> cases = {
        {"{\"a\": \"\\ud800\"}",
         " holds \"\\ud800\" at line 1, column 8: half of a character pair, which Plovik cannot write back as it is, "
         "so Plovik left the file untouched."},
        {"{\n  \"b\": 1,\n  \"a\": \"x\\uDFFFy\"\n}",
         " holds \"\\uDFFF\" at line 3, column 10: half of a character pair, which Plovik cannot write back as it is, "
         "so Plovik left the file untouched."},
        {"{\"a\": \"\\ud83d\\ude00 \\ud83d\"}",
         " holds \"\\ud83d\" at line 1, column 21: half of a character pair, which Plovik cannot write back as it is, "
         "so Plovik left the file untouched."},
        // A pair, and an escaped backslash before "ud800", are text Plovik writes back.
        {"{\"a\": \"\\ud83d\\ude00\", \"b\": \"\\\\ud800\"}", std::nullopt},
        // Broken JSON elsewhere is not JSON, whatever it holds.
        {"{\"a\": \"\\ud800\"", " is not valid JSON, so Plovik left it untouched."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        ClaudeHome home;
        home.writeSettings(c.settings);
        try {
            home.installer().install(true);
            EXPECT_FALSE(c.refused);
        } catch (const NudgeInstaller::InstallError& error) {
            EXPECT_EQ(std::string(error.what()), home.settings().string() + c.refused.value_or(""));
            EXPECT_EQ(home.settingsText(), c.settings);
        }
    }
}

// Every failure the user reads says which file it concerns.
TEST(NudgeInstallRaces, FileErrorsNameTheFile) {
    struct Case {
        const char* what;
        std::function<void(const ClaudeHome&)> arrange;
        std::function<void(const NudgeInstaller&)> operation;
        std::function<fs::path(const ClaudeHome&)> file;
    };
    const Case cases[] = {
        {"status, settings.json a folder", [](const ClaudeHome& h) { fs::create_directories(h.settings()); },
         [](const NudgeInstaller& i) { i.status(); }, [](const ClaudeHome& h) { return h.settings(); }},
        {"install plan, settings.json a folder", [](const ClaudeHome& h) { fs::create_directories(h.settings()); },
         [](const NudgeInstaller& i) { i.installPlan(true); }, [](const ClaudeHome& h) { return h.settings(); }},
        {"install, the plovik folder a file", [](const ClaudeHome& h) { writeFile(h.plovik(), "x"); },
         [](const NudgeInstaller& i) { i.install(true); }, [](const ClaudeHome& h) { return h.plovik(); }},
        {"install, a script a folder",
         [](const ClaudeHome& h) { fs::create_directories(h.plovik() / "plovik-guard.sh"); },
         [](const NudgeInstaller& i) { i.install(true); },
         [](const ClaudeHome& h) { return h.plovik() / "plovik-guard.sh"; }},
        {"uninstall, settings.json a folder", [](const ClaudeHome& h) { fs::create_directories(h.settings()); },
         [](const NudgeInstaller& i) { i.uninstall(); }, [](const ClaudeHome& h) { return h.settings(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClaudeHome home;
        c.arrange(home);
        try {
            c.operation(home.installer());
            ADD_FAILURE() << "no failure";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), c.file(home).string());
            EXPECT_EQ(std::string(error.what()), error.path() + ": " + error.systemMessage());
            EXPECT_FALSE(error.systemMessage().empty());
        }
    }
}

}  // namespace
}  // namespace plovik
