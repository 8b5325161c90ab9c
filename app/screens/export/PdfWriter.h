#pragma once

#include <QByteArray>

#include <filesystem>
#include <string_view>

namespace plovik::ReportExport {

// The PDF page: A4 portrait in points, with the margins around the text.
inline constexpr double kPageWidth = 595;
inline constexpr double kPageHeight = 842;
inline constexpr double kMarginTop = 40;
inline constexpr double kMarginBottom = 40;
inline constexpr double kMarginSide = 44;
inline constexpr double kTextWidth = kPageWidth - 2 * kMarginSide;  // 507

// Lays an HTML page (UTF-8) out on A4 at the text width (content wider than that scaled down to fit), breaks it
// into pages and gives the PDF's bytes, with `title` as the document's title in its metadata. The page loads no
// resource: nothing outside the text is ever read, whatever its tags name. Throws SaveError ("The file couldn't be
// saved.") when it cannot be made, text that is not UTF-8 included. Safe on any thread, with a QGuiApplication in the
// process.
QByteArray renderPDF(std::string_view html, std::string_view title = {});

// renderPDF written over `file` as a whole (a temporary file beside it, renamed into place), so a failure leaves
// the previous file as it was. Throws SaveError: with the system's text ("Permission denied", "No space left on
// device") when the file cannot be written, else "The file couldn't be saved.".
void writePDF(std::string_view html, std::string_view title, const std::filesystem::path& file);

}  // namespace plovik::ReportExport
