#pragma once

#include "app/models/Money.h"
#include "app/models/Period.h"
#include "app/widgets/GlassPillButton.h"
#include "core/analysis/Plan.h"
#include "core/findings/Finding.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace plovik {

// What the welcome sheet decides before it draws anything: where the user stands in the quick start, what each
// step's controls say and how they look, what the first look at the last 30 days shows, and the sheet's sizes.
// Plain functions of plain values, so every case is a row of a table.
namespace Welcome {

inline constexpr int kSteps = 4;
inline constexpr int kMinWidth = 760;
inline constexpr int kIdealWidth = 940;
inline constexpr int kMaxWidth = 1200;
inline constexpr int kMinHeight = 560;
inline constexpr int kMaxIdealHeight = 940;
inline constexpr int kHeightWithoutScreen = 860;
// Room left above and below the sheet on the screen.
inline constexpr int kScreenAllowance = 80;
// The four benefit cards stand in one row from this content width on (the width itself included).
inline constexpr int kOneRowWidth = 1100;
inline constexpr int64_t kAdviceItems = 5;

// The sheet's ideal height on a screen whose available height is `screenHeight` (none: no screen). A screen too
// small for the least height gets the least height: the window clamps the sheet anyway.
int idealHeight(std::optional<int> screenHeight);
QSize idealSize(std::optional<int> screenHeight);
bool benefitsInOneRow(int contentWidth);

// The path with the home folder written as "~" where the path starts with it, as a whole folder: "/home/user/x"
// under "/home/user" is "~/x", under "/home/us" it stays as it is.
QString abbreviatedHome(const QString& path, const QString& home);

// The plan the user told, from the text stored under "moneyPlan": none for no text, and for a text that names no plan
// (a newer version's plan, a hand edit), which tells nothing.
std::optional<Plan> toldPlan(const QString& stored);

struct StateInputs {
    bool hasMainRow = false;
    bool mainReachable = false;  // read only with a main row
    bool hasAnalysis = false;
    bool hasChats = false;
    bool nudgesInstalled = false;
    bool planStored = false;  // a plan is told (toldPlan)
    bool sawAdvice = false;
};

struct State {
    bool logsConnected = false;
    bool numbersReady = false;
    bool nudgesSetUp = false;
    bool planTold = false;
    bool sawAdvice = false;
    int stepsDone = 0;

    bool operator==(const State&) const = default;
};
State state(const StateInputs& in);

// Step 1's row, the first case that applies.
enum class FolderCase { unreachable, noFolder, connected };

struct FolderInputs {
    bool hasMainRow = false;
    bool mainReachable = false;
    bool scanning = false;
    bool building = false;
    bool numbersReady = false;
    int64_t mainChats = 0;  // the chats read that are not helper chats
};

struct FolderRow {
    FolderCase kind = FolderCase::noFolder;
    bool reading = false;  // a spinner and "Reading your chats…" after the path
    QString hint;          // what follows the path, or the hint after the choose button; empty for none
    QString buttonTitle;   // empty when the row has no button
    bool operator==(const FolderRow&) const = default;
};
FolderRow folderRow(const FolderInputs& in);

// How one of the steps' buttons looks.
struct ButtonLook {
    QString title;
    GlassPillButton::Kind kind = GlassPillButton::Kind::secondary;
    bool enabled = true;
    QString hint;  // the small print beside it; empty for none
    bool operator==(const ButtonLook&) const = default;
};
ButtonLook adviceButton(const State& state);
// `installedOn`: the day the nudges were installed, already written for the user.
ButtonLook nudgesButton(const State& state, const QString& installedOn);
bool comparePlansEnabled(const State& state);
QString mainButtonTitle(const State& state);

// "Installed" with the date in the abbreviated style, no time: "Aug 1, 2026".
QString installedDate(Date date);

// What "Your first look" shows: the figures, the compact progress panel, or the placeholder.
enum class FirstLook { figures, reading, placeholder };

struct FirstLookInputs {
    bool hasComparison = false;
    bool numbersReady = false;
    double total = 0;  // the 30 days' cost in API-equivalent dollars
    bool logsConnected = false;
    bool scanning = false;
    bool building = false;
};
FirstLook firstLook(const FirstLookInputs& in);

struct Placeholder {
    QString symbol;
    QString text;
    bool operator==(const Placeholder&) const = default;
};
Placeholder placeholder(bool logsConnected);

struct TileSpec {
    QString label;
    QColor colour;
    std::optional<QString> value;
    QString note;
    bool operator==(const TileSpec&) const = default;
};
// The 30 days' cost: dollars on the API plan, else the share of the plan's month it is worth; on a plan without a
// rate "—", and the note says why.
TileSpec costTile(const Money& money, double total, int64_t mainChats);
TileSpec reReadingTile(double reRead, double total);
TileSpec biggestWinTile(const Advice& advice);

// "All done" or "2 of 4 done"; the arc's share of the ring. Nothing is drawn for no steps at all.
struct Progress {
    bool drawn = false;
    bool complete = false;
    double fraction = 0;
    QString text;
    bool operator==(const Progress&) const = default;
};
Progress progress(int done, int of);

}  // namespace Welcome

}  // namespace plovik
