#pragma once

#include <QString>

#include <filesystem>

// A Claude Code projects folder as a real user's looks, for the end-to-end test and the tour's shots: the real logs
// beside the repository (../shared/realdata) laid out as Claude Code names the project folders of working folders
// under /home, a small generated corpus reaching up to the fixture's now, and one chat whose first prompt is markup.
namespace plovik::test::UserProjects {

// The markup chat's first prompt and title. The reader drops paired tags (Claude Code writes them around its own
// texts) and prompts that begin with a tag, so this one keeps its markup: shown as rich text it would read
// "Render x as bold" in bold, with an image.
QString markupPrompt();

// Fills `projects` (made when missing).
void layOut(const std::filesystem::path& projects);

}  // namespace plovik::test::UserProjects
