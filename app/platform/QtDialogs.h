#pragma once

#include "app/platform/Dialogs.h"

#include <QString>

namespace plovik {

// The real dialogs. Qt's own file dialog, not the platform's or a portal's: those ignore "show hidden files"
// (the .claude folder is hidden) and the accept button's title. Each runs modally over the active window.
class QtDialogs final : public Dialogs {
public:
    // `home`: where a dialog opens that is given no folder, or one above which nothing exists.
    explicit QtDialogs(QString home);

    // Title "Plovik", the message in a row above the listing, folders only (hidden ones shown), one of them,
    // accept button "Choose".
    std::optional<QString> chooseFolder(const FolderQuestion& question) override;
    // The title asked for, the proposed name, a "Format:" choice of PDF and Markdown whose extension the name
    // follows, new folders allowed, and a question before overwriting a file.
    std::optional<SaveAnswer> chooseSaveFile(const SaveQuestion& question) override;
    // Title "Plovik"; the alert's title as the main text and its text below it. Escape and the window's close button
    // choose the cancel button, or close the box choosing nothing when it has none.
    std::optional<int> alert(const Alert& alert) override;

private:
    QString existingFolder(const QString& folder) const;

    QString m_home;
};

}  // namespace plovik
