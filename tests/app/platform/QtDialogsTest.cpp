/*
 * Drives the application's Qt dialogs through their real widgets. Each test first queues an answer
 * with answerNextDialog, then calls a QtDialogs method whose modal event loop runs that answer,
 * and finally checks what the call returned. The answer finds the dialog's parts by object name:
 * Qt's own (listView, buttonBox, fileNameEdit, fileTypeCombo) and those the dialogs set (message,
 * folders). It then checks texts and start folders and clicks or types as a user would. init gives
 * every test a fresh temporary home holding two folders, one of them hidden, and one plain file,
 * so listings and start folders are predictable.
 */
#include "app/platform/FolderAccess.h"
#include "app/platform/QtDialogs.h"
#include "tests/app/support/AppTest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace plovik {
namespace {

// Answers the modal dialog that the next call opens, from inside its event loop. Whatever the answer does, the
// dialog is closed afterwards, so a failed check ends the test instead of leaving it waiting.
void answerNextDialog(std::function<void(QDialog&)> answer) {
    // A zero-delay singleShot runs only once the event loop turns, which happens inside the modal
    // dialog's exec. So the answer must be queued before the call that opens the dialog. The
    // lambda owns the moved answer.
    QTimer::singleShot(0, qApp, [answer = std::move(answer)] {
        // QPointer becomes null if the answer's actions destroy the dialog, so the check after
        // answer never touches a deleted widget.
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // qFail records the failure from inside the timer callback, outside any test
            // function's frame. Returning leaves nothing to close.
            QTest::qFail("no modal dialog is open", __FILE__, __LINE__);
            return;
        }
        answer(*dialog);
        // The visibility check skips dialogs the answer already closed. Rejecting one still shown
        // ends exec, so the QtDialogs call returns even when a QVERIFY inside answer returned
        // early.
        if (dialog && dialog->isVisible()) dialog->reject();
    });
}

// Reads the names the embedded file panel lists, row by row under the view's root index. It gives
// an empty list when the panel has no child named listView, so a check on the names fails instead
// of crashing.
QStringList namesListed(QFileDialog& panel) {
    const auto* view = panel.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!view) return names;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    return names;
}

// Finds one standard button in the file dialog's button box. It gives null when the box or that
// button is missing, which callers check with QVERIFY before clicking.
QPushButton* buttonOf(QFileDialog& dialog, QDialogButtonBox::StandardButton which) {
    const auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

}  // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_home;

    // Valid only after init has emplaced m_home. The optional lets each test get a new temporary
    // directory.
    QString home() const { return m_home->path(); }
    QString inHome(const QString& relative) const { return QDir(home()).filePath(relative); }

private slots:
    void init() {
        // emplace destroys the previous test's QTemporaryDir, removing its tree, before
        // constructing a new one.
        m_home.emplace();
        // The hidden .claude folder (holding a subfolder) and the plain work folder give the
        // folder tests one hidden and one visible entry.
        QDir(home()).mkpath(QStringLiteral(".claude/projects"));
        QDir(home()).mkpath(QStringLiteral("work"));
        // Opening for writing creates an empty notes.txt, the plain file the folder panel must
        // leave out of its listing.
        QFile notes(inHome(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
    }

    // A folder choice opens a window titled with the app name, holding a message label above an
    // embedded QFileDialog. The panel starts in the given folder, lists hidden folders but not
    // files, and labels its accept button Choose.
    void folderDialogShowsHiddenFoldersAndChooses() {
        const QString message = QStringLiteral("Choose your Claude Code folder (.claude in your home folder).");
        answerNextDialog([&](QDialog& window) {
            QCOMPARE(window.windowTitle(), QStringLiteral("Plovik"));
            const auto* label = window.findChild<QLabel*>(QStringLiteral("message"));
            QVERIFY(label && label->isVisible());
            QCOMPARE(label->text(), message);
            auto* panel = window.findChild<QFileDialog*>(QStringLiteral("folders"));
            // !isWindow shows the QFileDialog is embedded as a child widget rather than opened as
            // its own top-level window.
            QVERIFY(panel && panel->isVisible() && !panel->isWindow());
            QCOMPARE(panel->directory().absolutePath(), home());
            QPushButton* choose = buttonOf(*panel, QDialogButtonBox::Open);
            QVERIFY(choose);
            QCOMPARE(choose->text(), QStringLiteral("Choose"));
            // The listing fills in from a worker thread.
            QTRY_VERIFY(namesListed(*panel).contains(QStringLiteral("work")));
            // Checked only after work has appeared, so the listing is complete by now. Finding
            // .claude shows that hidden folders are listed.
            QVERIFY(namesListed(*panel).contains(QStringLiteral(".claude")));
            QVERIFY(!namesListed(*panel).contains(QStringLiteral("notes.txt")));

            // Typing a folder name and clicking Choose selects that folder inside the current
            // directory, so the call returns home/.claude.
            panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral(".claude"));
            choose->click();
        });
        QtDialogs dialogs(home());
        QCOMPARE(dialogs.chooseFolder({message, home()}), inHome(QStringLiteral(".claude")));
    }

    // A start folder that does not exist opens the nearest one above it; cancelling gives nothing.
    void folderDialogCancelledGivesNothing() {
        answerNextDialog([&](QDialog& window) {
            auto* panel = window.findChild<QFileDialog*>(QStringLiteral("folders"));
            QVERIFY(panel);
            // work/missing/deeper does not exist, so the panel falls back two levels, to work.
            QCOMPARE(panel->directory().absolutePath(), inHome(QStringLiteral("work")));
            QPushButton* cancel = buttonOf(*panel, QDialogButtonBox::Cancel);
            QVERIFY(cancel);
            cancel->click();
            // Cancel alone must hide the outer window, not only the embedded panel. The reject
            // issued after the answer would otherwise hide this.
            QVERIFY(!window.isVisible());
        });
        QtDialogs dialogs(home());
        QCOMPARE(dialogs.chooseFolder({QStringLiteral("m"), inHome(QStringLiteral("work/missing/deeper"))}),
                 std::nullopt);
    }

    // Each row gives a name, the target format and the expected result. Only the text after the
    // last dot of the final path part is replaced. A name whose only dot leads keeps it and gains
    // an extension. A trailing dot gives way to the extension.
    void nameFollowsTheFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pdf to md") << "March.pdf" << true << "March.md";
        QTest::newRow("md to pdf") << "March.md" << false << "March.pdf";
        QTest::newRow("no extension") << "notes" << true << "notes.md";
        QTest::newRow("another extension") << "notes.txt" << true << "notes.md";
        QTest::newRow("same extension") << "notes.md" << true << "notes.md";
        QTest::newRow("only the last extension") << "report.2026.pdf" << true << "report.2026.md";
        QTest::newRow("trailing dot") << "notes." << false << "notes.pdf";
        QTest::newRow("leading dot is the name") << ".notes" << true << ".notes.md";
        QTest::newRow("dot in a folder") << "v1.2/notes" << true << "v1.2/notes.md";
        QTest::newRow("spaces") << "Plovik report 2026-12-09.pdf" << true << "Plovik report 2026-12-09.md";
        // An empty name stays empty rather than becoming a bare extension.
        QTest::newRow("empty") << "" << true << "";
    }

    void nameFollowsTheFormat() {
        QFETCH(QString, name);
        QFETCH(bool, markdown);
        QFETCH(QString, expected);
        // withExtension is called directly, without a dialog. The bool column picks between the
        // two SaveFormat values.
        QCOMPARE(withExtension(name, markdown ? SaveFormat::markdown : SaveFormat::pdf), expected);
    }

    // The real dialog: the format choice reads "Format:", PDF / Markdown, and the name follows it whatever was typed.
    void saveDialogNameFollowsTheFormatChoice() {
        answerNextDialog([&](QDialog& dialog) {
            // chooseSaveFile shows a QFileDialog itself as the modal dialog, so the cast reaches
            // its directory and buttons.
            auto& files = static_cast<QFileDialog&>(dialog);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Export report"));
            QCOMPARE(files.directory().absolutePath(), inHome(QStringLiteral("work")));
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* format = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* formatLabel = dialog.findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
            QVERIFY(name && format && formatLabel);
            QCOMPARE(formatLabel->text(), QStringLiteral("Format:"));
            QCOMPARE(format->count(), 2);
            QCOMPARE(format->itemText(0), QStringLiteral("PDF"));
            QCOMPARE(format->itemText(1), QStringLiteral("Markdown"));
            // PDF starts selected because the request's format is SaveFormat::pdf, and the
            // suggested name keeps its .pdf.
            QCOMPARE(format->currentIndex(), 0);
            QCOMPARE(name->text(), QStringLiteral("March.pdf"));

            // Key_Down moves the combo from PDF to Markdown, and the format change rewrites the
            // name's extension. Key_Up moves it back.
            QTest::keyClick(format, Qt::Key_Down);
            QCOMPARE(name->text(), QStringLiteral("March.md"));
            // A name typed without an extension gains one on the next format change: notes becomes
            // notes.pdf, then notes.md.
            name->setText(QStringLiteral("notes"));
            QTest::keyClick(format, Qt::Key_Up);
            QCOMPARE(name->text(), QStringLiteral("notes.pdf"));
            QTest::keyClick(format, Qt::Key_Down);
            QCOMPARE(name->text(), QStringLiteral("notes.md"));
            QPushButton* save = buttonOf(files, QDialogButtonBox::Save);
            QVERIFY(save);
            save->click();
        });
        QtDialogs dialogs(home());
        const std::optional<SaveAnswer> answer =
            dialogs.chooseSaveFile({QStringLiteral("Export report"), QStringLiteral("March.pdf"), SaveFormat::pdf,
                                    inHome(QStringLiteral("work"))});
        // The answer carries the full path in the start folder together with the last format
        // selected, Markdown.
        QCOMPARE(answer, (SaveAnswer{inHome(QStringLiteral("work/notes.md")), SaveFormat::markdown}));
    }

    // Opened on Markdown, a name typed without an extension is saved with the format's.
    void saveDialogAddsTheExtensionOfTheChosenFormat() {
        answerNextDialog([&](QDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* format = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(name && format);
            // The request's format, markdown, selects the combo's second entry when the dialog
            // opens.
            QCOMPARE(format->currentText(), QStringLiteral("Markdown"));
            // An empty start folder in the request opens the dialog in the home given to
            // QtDialogs.
            QCOMPARE(static_cast<QFileDialog&>(dialog).directory().absolutePath(), home());
            name->setText(QStringLiteral("summary"));
            buttonOf(static_cast<QFileDialog&>(dialog), QDialogButtonBox::Save)->click();
        });
        QtDialogs dialogs(home());
        const std::optional<SaveAnswer> answer =
            dialogs.chooseSaveFile({QStringLiteral("Export report"), QStringLiteral("x.md"), SaveFormat::markdown, {}});
        // summary gains .md on saving, even though the format was never changed.
        QCOMPARE(answer, (SaveAnswer{inHome(QStringLiteral("summary.md")), SaveFormat::markdown}));
    }

    void alertReturnsTheButtonChosen_data() {
        QTest::addColumn<bool>("withCancel");  // the buttons are "Remove" (destructive) and "Cancel" or "Keep"
        QTest::addColumn<QString>("action");   // "click <label>", "escape" or "return"
        QTest::addColumn<int>("chosen");
        // chosen is an index into the labels passed to alert: 0 for Remove, 1 for the other
        // button.
        QTest::newRow("destructive") << true << "click Remove" << 0;
        QTest::newRow("cancel") << true << "click Cancel" << 1;
        QTest::newRow("escape") << true << "escape" << 1;
        QTest::newRow("return") << true << "return" << 1;
        // Return picks the non-destructive button even when that button is Keep and no cancel
        // index is given.
        QTest::newRow("return, no cancel button") << false << "return" << 1;
    }

    // Return never takes the destructive button.
    void alertReturnsTheButtonChosen() {
        QFETCH(bool, withCancel);
        QFETCH(QString, action);
        QFETCH(int, chosen);
        answerNextDialog([&](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            QCOMPARE(box.text(), QStringLiteral("Remove this folder?"));
            QCOMPARE(box.informativeText(), QStringLiteral("Everything read from it is deleted."));
            QCOMPARE(box.buttons().size(), 2);
            if (action == QStringLiteral("escape")) {
                QTest::keyClick(&box, Qt::Key_Escape);
            } else if (action == QStringLiteral("return")) {
                QTest::keyClick(&box, Qt::Key_Return);
            } else {
                // action.mid(6) drops the six characters of "click " to leave the label, so "click
                // Cancel" gives "Cancel".
                for (QAbstractButton* button : box.buttons())
                    if (button->text() == action.mid(6)) button->click();
            }
        });
        QtDialogs dialogs(home());
        const QString other = withCancel ? QStringLiteral("Cancel") : QStringLiteral("Keep");
        // The request holds the text, the informative text, the two labels, 0, and the cancel
        // index, which is empty when the second button is Keep.
        const std::optional<int> answer = dialogs.alert({QStringLiteral("Remove this folder?"),
                                                         QStringLiteral("Everything read from it is deleted."),
                                                         {QStringLiteral("Remove"), other},
                                                         0,
                                                         withCancel ? std::optional<int>(1) : std::nullopt});
        QCOMPARE(answer, std::optional<int>(chosen));
    }

    // An alert without a cancel button (the folder that holds no chat logs) closes on Escape or its window's close
    // button, choosing nothing; Qt's box would hold the user until they chose.
    void anAlertWithoutCancelClosesChoosingNothing_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }
    void anAlertWithoutCancelClosesChoosingNothing() {
        QFETCH(bool, byEscape);
        answerNextDialog([&](QDialog& dialog) {
            QCOMPARE(static_cast<QMessageBox&>(dialog).text(), QStringLiteral("No Claude Code chats in this folder"));
            // Escape goes to the focused widget when it sits inside the dialog, so the key arrives
            // where a user's press would. Otherwise it goes to the dialog itself.
            QWidget* focus = QApplication::focusWidget();
            if (byEscape)
                QTest::keyClick(focus && dialog.isAncestorOf(focus) ? focus : &dialog, Qt::Key_Escape);
            else
                dialog.close();
            QVERIFY(!dialog.isVisible());
        });
        QtDialogs dialogs(home());
        // noChatLogsAlert builds the request for the given home. Closing it without a button must
        // yield nullopt.
        QCOMPARE(dialogs.alert(FolderAccess::noChatLogsAlert(home())), std::nullopt);
    }
};

PLOVIK_APP_TEST(QtDialogsTest);

}  // namespace plovik

#include "QtDialogsTest.moc"
