#include "app/screens/export/PdfWriter.h"

#include "app/screens/export/ReportExport.h"
#include "core/common/AtomicFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

#include <algorithm>

namespace plovik::ReportExport {
namespace {

// Dots per inch of the layout: four dots a point, so text is placed finer than a point while the page stays in
// whole units.
constexpr int kResolution = 288;
constexpr qreal kDotsPerPoint = kResolution / 72.0;

constexpr qreal kBodyPoints = 10.5;
// Paddings are read as CSS pixels (96 an inch) whatever the device.
constexpr qreal kCssPixelsPerPoint = 96.0 / 72.0;

const char* const kCannotSave = "The file couldn't be saved.";

// A document that never fetches what its tags point at (images, style sheets): a report holds text taken from
// logs, and whatever slipped through as markup must not make the export read other files. An image gets a blank
// pixel: given nothing, Qt would load the named file itself.
class ClosedDocument final : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl& /*name*/) override {
        if (type != QTextDocument::ImageResource) return QString();
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
};

// Qt's rich text reads only part of CSS: the page's tables would shrink to their content with their cells touching.
// They get what the report's style sheet asks for: the full text width, and cells padded 3 points above and below
// and 6 at the sides.
void spreadTables(QTextFrame& frame) {
    for (QTextFrame* child : frame.childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            QTextTableFormat format = table->format();
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table->setFormat(format);
            for (int row = 0; row < table->rows(); ++row)
                for (int column = 0; column < table->columns(); ++column) {
                    QTextTableCell cell = table->cellAt(row, column);
                    QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                    cellFormat.setTopPadding(3 * kCssPixelsPerPoint);
                    cellFormat.setBottomPadding(3 * kCssPixelsPerPoint);
                    cellFormat.setLeftPadding(6 * kCssPixelsPerPoint);
                    cellFormat.setRightPadding(6 * kCssPixelsPerPoint);
                    cell.setFormat(cellFormat);
                }
        }
        spreadTables(*child);
    }
}

QString strictUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) throw SaveError(kCannotSave);
    return text;
}

}  // namespace

QByteArray renderPDF(std::string_view html, std::string_view title) {
    const QString page = strictUtf8(html);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Plovik"));
        // A report's title comes from the app (its period), never from a log; the viewer's window and the file's
        // listing show it.
        writer.setTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
        writer.setResolution(kResolution);
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                 QMarginsF(kMarginSide, kMarginTop, kMarginSide, kMarginBottom), QPageLayout::Point);
        if (!writer.setPageLayout(layout)) throw SaveError(kCannotSave);

        ClosedDocument document;
        document.documentLayout()->setPaintDevice(&writer);  // point sizes at the writer's resolution
        document.setDocumentMargin(0);
        // Text the page's style leaves unsized is in points, not in the app's pixel sizes.
        QFont font = QGuiApplication::font();
        font.setPointSizeF(kBodyPoints);
        document.setDefaultFont(font);
        document.setHtml(page);
        spreadTables(*document.rootFrame());
        // The page size makes the layout break pages itself: a line or a table row that would straddle the foot of
        // a page moves to the next one.
        const QSizeF body(kTextWidth * kDotsPerPoint, (kPageHeight - kMarginTop - kMarginBottom) * kDotsPerPoint);
        document.setPageSize(body);
        qreal scale = 1;
        if (const qreal ideal = std::max(document.idealWidth(), document.size().width()); ideal > body.width()) {
            // Wider than the text width (a long word, a wide table): laid out at its own width, drawn smaller.
            scale = body.width() / ideal;
            document.setPageSize(QSizeF(ideal, body.height() / scale));
        }

        QPainter painter;
        if (!painter.begin(&writer)) throw SaveError(kCannotSave);
        painter.scale(scale, scale);
        const QSizeF laid = document.pageSize();
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);  // not the app's dark palette: the page is white
        for (int i = 0; i < document.pageCount(); ++i) {
            if (i > 0 && !writer.newPage()) throw SaveError(kCannotSave);
            context.clip = QRectF(0, i * laid.height(), laid.width(), laid.height());
            painter.save();
            painter.translate(0, -context.clip.top());
            // Only the page's height is clipped: content wider than the page shows (it is scaled to fit above).
            painter.setClipRect(QRectF(-laid.width(), context.clip.top(), 3 * laid.width(), laid.height()));
            document.documentLayout()->draw(&painter, context);
            painter.restore();
        }
        if (!painter.end()) throw SaveError(kCannotSave);
    }
    return buffer.data();
}

void writePDF(std::string_view html, std::string_view title, const std::filesystem::path& file) {
    const QByteArray pdf = renderPDF(html, title);
    try {
        AtomicFile::write(file, std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())));
    } catch (const std::exception& e) {
        // The system's own words, as a Markdown export gives them: "Permission denied", "No space left on device".
        throw SaveError(e.what());
    }
}

}  // namespace plovik::ReportExport
