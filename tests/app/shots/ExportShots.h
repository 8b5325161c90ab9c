#pragma once

#include <QWidget>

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

}  // namespace plovik::shots
