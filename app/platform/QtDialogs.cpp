#include "app/platform/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace plovik {
namespace {

const QString kPdfFilter = QStringLiteral("PDF (*.pdf)");
const QString kMarkdownFilter = QStringLiteral("Markdown (*.md)");

QString filterOf(SaveFormat format) {
    return format == SaveFormat::markdown ? kMarkdownFilter : kPdfFilter;
}

// The combo shows the filters without their patterns, and the dialog reports one form or the other.
SaveFormat formatOfFilter(const QString& filter) {
    return filter.startsWith(QStringLiteral("Markdown")) ? SaveFormat::markdown : SaveFormat::pdf;
}

// Qt's message box, which ignores Escape and the window's close button when no button is the cancel one, holding the
// user until they choose. Here both close the box choosing nothing, as the alert's contract allows; so does closing
// every window (quitting), which must hear that the box closed, or it takes the box for one that stays open and stops.
class AlertBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        QMessageBox::keyPressEvent(event);
        if (event->matches(QKeySequence::Cancel) && isVisible() && !clickedButton()) reject();
    }
    void closeEvent(QCloseEvent* event) override {
        QMessageBox::closeEvent(event);
        if (event->isAccepted()) return;
        reject();
        event->setAccepted(!isVisible());
    }
};

}  // namespace

QtDialogs::QtDialogs(QString home) : m_home(std::move(home)) {}

QString QtDialogs::existingFolder(const QString& folder) const {
    QString path = folder.isEmpty() ? m_home : QDir::cleanPath(folder);
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path) return QDir::rootPath();
        path = parent;
    }
    return path;
}

std::optional<QString> QtDialogs::chooseFolder(const FolderQuestion& question) {
    // Qt's file dialog has no message line of its own: it sits inside a dialog whose top row is the message.
    QDialog window(QApplication::activeWindow());
    window.setWindowTitle(QStringLiteral("Plovik"));
    auto* layout = new QVBoxLayout(&window);

    auto* message = new QLabel(question.message, &window);
    message->setObjectName(QStringLiteral("message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);

    auto* panel = new QFileDialog(&window);
    panel->setObjectName(QStringLiteral("folders"));
    panel->setWindowFlags(Qt::Widget);  // a QDialog is a window until told otherwise
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setFilter(panel->filter() | QDir::Hidden);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    panel->setDirectory(existingFolder(question.startFolder));
    layout->addWidget(panel);
    QObject::connect(panel, &QDialog::accepted, &window, &QDialog::accept);
    QObject::connect(panel, &QDialog::rejected, &window, &QDialog::reject);

    if (window.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = panel->selectedFiles();
    if (chosen.size() != 1) return std::nullopt;
    return QDir::cleanPath(chosen.first());
}

std::optional<SaveAnswer> QtDialogs::chooseSaveFile(const SaveQuestion& question) {
    QFileDialog dialog(QApplication::activeWindow(), question.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kPdfFilter, kMarkdownFilter});
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Format:"));
    dialog.setDirectory(existingFolder(question.startFolder));
    dialog.selectNameFilter(filterOf(question.format));
    // A name typed without an extension gets the format's on saving, as the format choice promises.
    dialog.setDefaultSuffix(extensionOf(question.format));
    dialog.selectFile(question.proposedName);

    // Qt swaps an extension for the new filter's only when the name has one; the name follows the format always.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const SaveFormat format = formatOfFilter(filter);
        dialog.setDefaultSuffix(extensionOf(format));
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(withExtension(name->text(), format));
    });

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.size() != 1) return std::nullopt;
    return SaveAnswer{chosen.first(), formatOfFilter(dialog.selectedNameFilter())};
}

std::optional<int> QtDialogs::alert(const Alert& alert) {
    AlertBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Plovik"));
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.title);
    box.setInformativeText(alert.text);
    // Qt sizes the box to its title, so a one-sentence text wraps into a narrow column; give it a line's width.
    if (auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) text->setMinimumWidth(360);
    box.setIcon(alert.destructive ? QMessageBox::Warning : QMessageBox::NoIcon);

    std::vector<QPushButton*> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        const QMessageBox::ButtonRole role = i == alert.destructive ? QMessageBox::DestructiveRole
                                             : i == alert.cancel    ? QMessageBox::RejectRole
                                                                    : QMessageBox::AcceptRole;
        buttons.push_back(box.addButton(alert.buttons[i], role));
    }
    const auto button = [&buttons](std::optional<int> index) -> QPushButton* {
        return index && *index >= 0 && *index < static_cast<int>(buttons.size()) ? buttons[size_t(*index)] : nullptr;
    };
    QPushButton* preferred = button(alert.cancel);
    for (int i = 0; !preferred && i < static_cast<int>(buttons.size()); ++i)
        if (i != alert.destructive) preferred = buttons[size_t(i)];
    if (preferred) box.setDefaultButton(preferred);
    if (QPushButton* cancel = button(alert.cancel)) box.setEscapeButton(cancel);

    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace plovik
