/*
 * Tests PDF export by writing reports and raw HTML to PDF files in a temporary folder, then
 * reading those files back with the poppler command-line tools. renderPage rasterises one page at
 * 144 dpi, and inkOf reduces that image to the box of dark pixels in points, so tests can compare
 * it against A4 margins and the text width. Other tests read a file's text, page info or embedded
 * image list through the fixture's poppler helper. initTestCase must run first: it stops every
 * test when a tool is missing, creates the FixtureHome that the report tests analyse, and checks
 * the shared folder.
 */
#include "app/dashboard/PdfWriter.h"
#include "app/dashboard/ReportExport.h"
#include "tests/app/export/ExportFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

namespace plovik {

namespace fs = std::filesystem;
using namespace test::exportfixture;
using test::FixtureHome;

namespace {

// Dividing 144 dpi by the PDF's 72 points per inch gives 2 pixels per point, so a 595 x 842 point
// A4 page renders as 1190 x 1684 pixels, the size the layout test expects.
constexpr int kDpi = 144;  // two pixels a point
constexpr double kPixelsPerPoint = kDpi / 72.0;

// Page `page` of the PDF as an image at kDpi.
QImage renderPage(const fs::path& pdf, int page) {
    // With -singlefile, pdftoppm writes prefix plus ".png" and adds no page number, so the output
    // path is known ahead of time; it sits beside the PDF in the temporary folder.
    const QString prefix = qs(pdf.parent_path() / "page");
    const QString n = QString::number(page);
    // When the tool fails, the function returns a null image, which gives inkOf no pixels and
    // therefore nullopt, and the callers' QVERIFY then fails.
    if (!poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), n,
                                              QStringLiteral("-l"), n, QStringLiteral("-singlefile"),
                                              QStringLiteral("-png"), qs(pdf), prefix}))
        return {};
    QImage image(prefix + QStringLiteral(".png"));
    // The image is already loaded into memory, and removing the file keeps a later render from
    // picking up a stale page under the same name.
    QFile::remove(prefix + QStringLiteral(".png"));
    return image;
}

// The box of the page's ink (pixels darker than light grey), in points.
struct Ink {
    double left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<Ink> inkOf(const QImage& page) {
    // The box starts inverted, with left at the width and right at -1, so the first dark pixel
    // sets all four edges; if right is still -1 afterwards, the page has no ink.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    // Adding one to right and bottom makes the box cover the last dark pixel itself. For example,
    // a last dark column at x = 1101 gives right = 1102 / 2 = 551 points, exactly 595 - 44.
    return Ink{left / kPixelsPerPoint, top / kPixelsPerPoint, (right + 1) / kPixelsPerPoint,
               (bottom + 1) / kPixelsPerPoint};
}

// pdftotext breaks lines where the page wraps, so turning every run of whitespace into one space
// lets a multi-word string be found even when it spans two lines.
QString collapsed(const QString& text) {
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

}  // namespace

class PdfWriterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const char* tool : {"pdfinfo", "pdftoppm", "pdftotext", "pdfimages"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "poppler-utils is missing: run scripts/setup.sh");
        // The home is created once here and released in cleanupTestCase, so it outlives every test
        // slot.
        m_home = std::make_unique<FixtureHome>();
        QVERIFY(m_folder.isValid());
    }
    void cleanupTestCase() { m_home.reset(); }

    void theReportIsLaidOutOnA4InsideTheMargins() {
        const std::optional<Report> report =
            ReportExport::makeReport(inputsFor(analysisOf(*m_home), QStringLiteral("All time"), FixtureHome::now()));
        QVERIFY(report.has_value());
        const fs::path file = folder() / "all.pdf";
        ReportExport::save(*report, SaveAnswer{qs(file), SaveFormat::pdf});

        // If pdfinfo fails, this yields an empty string, and the contains check then fails with
        // the output printed.
        const QString info = poppler(QStringLiteral("pdfinfo"), {qs(file)}).value_or(QString());
        QVERIFY2(info.contains(QStringLiteral("Page size:      595 x 842 pts (A4)")), qPrintable(info));
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(info);
        QVERIFY(pages.hasMatch());
        // The report must have at least two pages so that the loop below has a second page to
        // measure.
        QVERIFY2(pages.captured(1).toInt() > 1, qPrintable(info));

        for (int page : {1, 2}) {
            const QImage image = renderPage(file, page);
            QCOMPARE(image.size(), QSize(1190, 1684));
            const std::optional<Ink> ink = inkOf(image);
            QVERIFY(ink.has_value());
            // Only page 1 pins the left ink to the 44-point margin within one point; other pages
            // may start with no text at the margin, so they are only checked to stay inside it.
            if (page == 1) QVERIFY2(ink->left >= 44 && ink->left < 45, qPrintable(QString::number(ink->left)));
            QVERIFY(ink->left >= 44 && ink->right <= 595 - 44);
            QVERIFY(ink->top >= 40 && ink->bottom <= 842 - 40);
        }
    }

    // A word longer than the text width would run off the page: the whole page is drawn smaller instead.
    void wideContentIsScaledDownToTheTextWidth() {
        const fs::path file = folder() / "wide.pdf";
        // Three hundred W characters with no break point cannot wrap, so the content is wider than
        // the text width.
        ReportExport::writePDF("<html><body><p>" + std::string(300, 'W') + "</p></body></html>", file);
        const std::optional<Ink> ink = inkOf(renderPage(file, 1));
        QVERIFY(ink.has_value());
        QVERIFY2(ink->left >= 44 && ink->right <= 595 - 44 + 0.5, qPrintable(QString::number(ink->right)));
        // Being within 20 points of the right margin shows that the page was scaled to fit the
        // text width, not shrunk further.
        QVERIFY2(ink->right > 595 - 44 - 20, qPrintable(QString::number(ink->right)));  // and it still fills the width
    }

    // Text from the logs that looks like markup is printed as it is.
    void markupInChatTitlesStaysText() {
        const std::string tag = R"(<img src="file:///etc/hostname">)";
        const auto analysis = analysisOf(*m_home, [&tag](std::vector<ChatLog>& chats) {
            for (ChatLog& chat : chats) {
                chat.firstPrompt = tag + " fix the login page please";
                chat.editedFiles.clear();
            }
        });
        const std::optional<Report> report =
            ReportExport::makeReport(inputsFor(analysis, QStringLiteral("All time"), FixtureHome::now()));
        QVERIFY(report.has_value());
        // The markdown check proves the tag reaches the report, so the PDF check below tests how
        // it is printed, not whether it is there at all.
        QVERIFY(report->markdown().find(tag) != std::string::npos);  // the report does show titles
        const fs::path file = folder() / "titles.pdf";
        ReportExport::save(*report, SaveAnswer{qs(file), SaveFormat::pdf});
        const QString text =
            collapsed(poppler(QStringLiteral("pdftotext"), {qs(file), QStringLiteral("-")}).value_or(QString()));
        // On failure, only the first 2000 characters are printed, to keep the log readable.
        QVERIFY2(text.contains(QString::fromStdString(tag)), qPrintable(text.left(2000)));
    }

    // Even a tag that reaches the page as markup fetches nothing: the picture it names stays out of the PDF.
    void thePageLoadsNoResource() {
        // A solid picture is saved as a local file and named by a file URL, so a fetched resource
        // would show up as an embedded image.
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const fs::path png = folder() / "picture.png";
        QVERIFY(picture.save(qs(png)));
        const fs::path file = folder() / "tag.pdf";
        const std::string url = QUrl::fromLocalFile(qs(png)).toString().toStdString();
        ReportExport::writePDF("<html><body><p>before</p><img src=\"" + url + "\"><p>after</p></body></html>", file);
        const std::optional<QString> images = poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), qs(file)});
        QVERIFY(images.has_value());
        // pdfimages -list prints two header lines, and each embedded image would add a line.
        QCOMPARE(images->trimmed().split(u'\n').size(), 2);  // the two header lines, no image
    }

    void failuresCarryOneText_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<bool>("folderInThePlace");
        // This row feeds bytes that aren't valid UTF-8 into writePDF.
        QTest::newRow("not UTF-8") << QByteArray("<p>caf\xE9</p>") << false;
        QTest::newRow("a folder where the file should be") << QByteArray("<p>x</p>") << true;
    }
    void failuresCarryOneText() {
        QFETCH(QByteArray, html);
        QFETCH(bool, folderInThePlace);
        const fs::path file = folder() / "failed.pdf";
        // remove_all clears whatever an earlier data row left behind, so each row starts with
        // nothing at the path.
        fs::remove_all(file);
        if (folderInThePlace) fs::create_directories(file / "inside");
        try {
            ReportExport::writePDF(html.toStdString(), file);
            // This line is reached only if writePDF returns without throwing.
            QFAIL("no error");
        } catch (const ReportExport::SaveError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The file couldn't be saved."));
        }
        // When a folder was in the way, it is left untouched together with its content; otherwise
        // the failed write leaves no partial file behind.
        QCOMPARE(fs::exists(file / "inside"), folderInThePlace);
        QCOMPARE(fs::exists(file), folderInThePlace);
    }

private:
    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }

    std::unique_ptr<FixtureHome> m_home;
    QTemporaryDir m_folder;
};

PLOVIK_APP_TEST(PdfWriterTest);

}  // namespace plovik

#include "PdfWriterTest.moc"
