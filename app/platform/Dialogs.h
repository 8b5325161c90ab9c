#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace plovik {

// The desktop's services that block or reach outside the app: dialogs, the clipboard, the file manager. Models and
// screens reach them through AppContext only, so that tests answer them instead of a person (the real ones are
// beside this file). A modal dialog runs its own event loop until answered, the one nested loop the app allows; code
// after a dialog reads the models again, since background results may have been applied meanwhile.

// The folder dialog: one folder, with a message above the listing.
struct FolderQuestion {
    QString message;
    QString startFolder;  // absolute; the nearest existing folder above it when it is missing
};

enum class SaveFormat { pdf, markdown };

// The save dialog: a title, a proposed file name and a choice of format, whose extension the name follows.
struct SaveQuestion {
    QString title;
    QString proposedName;
    SaveFormat format = SaveFormat::pdf;
    QString startFolder;  // empty: the home folder
};

struct SaveAnswer {
    QString path;
    SaveFormat format = SaveFormat::pdf;
    bool operator==(const SaveAnswer&) const = default;
};

// A message box with named buttons, in order. The default button (Return) is the cancel button when there is
// one, else the first button that is not destructive, so Return never destroys anything.
struct Alert {
    QString title;
    QString text;
    QStringList buttons;
    std::optional<int> destructive;  // index of the button that deletes or overwrites something
    std::optional<int> cancel;       // index of the button that Escape and closing the box choose
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen folder's absolute path; nothing when cancelled.
    virtual std::optional<QString> chooseFolder(const FolderQuestion& question) = 0;
    // The path to write and the format chosen; nothing when cancelled. Overwriting was confirmed by then.
    virtual std::optional<SaveAnswer> chooseSaveFile(const SaveQuestion& question) = 0;
    // The index of the button chosen; nothing when the box was closed without one and has no cancel button.
    virtual std::optional<int> alert(const Alert& alert) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Clears the clipboard, then puts the text on it as plain text.
    virtual void putText(const QString& text) = 0;
};

class FileManager {
public:
    // Hears, on the GUI thread once the reveal is settled, whether the file or at least its folder was shown.
    using Ended = std::function<void(bool shown)>;

    virtual ~FileManager() = default;
    // Shows the file selected in the desktop's file manager, or at least opens its folder. Never waits; `ended`, when
    // given, is told whether either worked, so that the caller can say so when neither did.
    virtual void reveal(const QString& file, Ended ended) = 0;
};

// The extension of a save format, without the dot.
QString extensionOf(SaveFormat format);
// The file name with the format's extension in place of any it has: "March.pdf" becomes "March.md", "notes"
// becomes "notes.md". A leading dot belongs to the name (".notes" has no extension); an empty name stays empty.
QString withExtension(const QString& name, SaveFormat format);

}  // namespace plovik
