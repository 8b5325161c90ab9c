#pragma once

#include "app/platform/AppContext.h"

#include <deque>
#include <optional>
#include <vector>

namespace plovik::test {

// Dialogs that a test answers: each question is recorded, and the next answer queued for its kind is given; with
// none queued, the dialog counts as cancelled (or, for an alert, closed without a button). Nothing ever waits
// for a person.
class TestDialogs final : public Dialogs {
public:
    std::optional<QString> chooseFolder(const FolderQuestion& question) override;
    std::optional<SaveAnswer> chooseSaveFile(const SaveQuestion& question) override;
    std::optional<int> alert(const Alert& alert) override;

    std::deque<std::optional<QString>> folderAnswers;
    std::deque<std::optional<SaveAnswer>> saveAnswers;
    std::deque<std::optional<int>> alertAnswers;

    std::vector<FolderQuestion> folderQuestions;
    std::vector<SaveQuestion> saveQuestions;
    std::vector<Alert> alerts;
};

class TestNotifier final : public Notifier {
public:
    void post(const Notification& notification) override { posted.push_back(notification); }
    std::vector<Notification> posted;
};

class TestClipboard final : public Clipboard {
public:
    void putText(const QString& text) override { texts.push_back(text); }
    std::vector<QString> texts;  // every text put, the last one on top
};

class TestFileManager final : public FileManager {
public:
    void reveal(const QString& file, Ended ended) override {
        revealed.push_back(file);
        if (ended) ended(shows);
    }
    std::vector<QString> revealed;
    bool shows = true;  // false: as a desktop without a file manager or a handler for folders answers
};

// The four, made together; the pointers stay valid as long as the context that owns them.
struct TestPlatform {
    TestDialogs* dialogs = nullptr;
    TestNotifier* notifier = nullptr;
    TestClipboard* clipboard = nullptr;
    TestFileManager* fileManager = nullptr;

    PlatformServices make();
};

}  // namespace plovik::test
