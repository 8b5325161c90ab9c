#pragma once

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <functional>

#include <memory>

namespace plovik {
class AppContext;
}

// The report export's shots: the real save dialog and failure alert (photographed while they run modally), and pages
// of the fixture's 90-day report as a PDF viewer shows them (written by the app, rendered by pdftoppm).
namespace plovik::shots {

std::unique_ptr<QWidget> exportDialog(AppContext& context);
std::unique_ptr<QWidget> exportFailed(AppContext& context);
std::unique_ptr<QWidget> exportPdfPage(AppContext& context, int page);
// The Dashboard after a successful export, at `size`: the notice saying where the file went, with its folder button.
// With `folderOpens` false, "Show in folder" was then pressed on a desktop where nothing opens the folder.
std::unique_ptr<QWidget> exportDone(AppContext& context, QSize size, bool folderOpens = true);

// Runs `ask`, which opens a modal dialog and returns once it is answered, and photographs the dialog once it has
// been on screen for a few turns of the event loop (at `size` when valid); then closes it.
QPixmap photographModal(const std::function<void()>& ask, QSize size = {});
// Page `page` (from 1) of a PDF file as a viewer shows it, rendered by pdftoppm.
QPixmap pdfPage(const QString& pdf, int page);
// A picture centred on the app's backdrop.
std::unique_ptr<QWidget> onBackdrop(const QPixmap& picture);

}  // namespace plovik::shots
