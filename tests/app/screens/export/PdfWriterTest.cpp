/*
 * Tests PDF export end to end by writing reports through ReportExport and inspecting the files
 * with poppler's command-line tools. Reports come from the shared FixtureHome through
 * ExportFixture's analysisOf and inputsFor. renderPage rasterises a page and inkOf finds the
 * printed area in points, so margins and scaling are checked against A4 sizes. plainText
 * normalises extracted text so it can be searched. initTestCase checks for the tools, creates the
 * home and the temporary folder; each test then writes its own file there.
 */
#include "app/screens/export/PdfWriter.h"
#include "app/screens/export/ReportExport.h"
#include "tests/app/screens/export/ExportFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FileSizeLimit.h"
#include "tests/app/support/FixtureHome.h"

#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

namespace plovik {

namespace fs = std::filesystem;
using namespace test::exportfixture;
using test::FixtureHome;

namespace {

// 144 / 72 = 2 pixels per point, so A4's 595 x 842 points renders as 1190 x 1684 pixels.
constexpr int kDpi = 144;  // two pixels a point
constexpr double kPixelsPerPoint = kDpi / 72.0;

// Page `page` of the PDF as an image at kDpi.
QImage renderPage(const fs::path& pdf, int page) {
    const QString prefix = qs(pdf.parent_path() / "page");
    const QString n = QString::number(page);
    // -singlefile drops the page-number suffix, so the image lands at prefix.png; a failed tool
    // run yields a null QImage.
    if (!poppler(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                  QStringLiteral("-singlefile"), QStringLiteral("-png"), qs(pdf), prefix}))
        return {};
    QImage image(prefix + QStringLiteral(".png"));
    // Deleting the image lets the next render reuse the same name.
    QFile::remove(prefix + QStringLiteral(".png"));
    return image;
}

// The box of the page's ink (pixels darker than light grey), in points.
struct Ink {
    double left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<Ink> inkOf(const QImage& page) {
    // Bounds start inverted so the first dark pixel sets them; right staying -1 means the page had
    // no ink.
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
    // Right and bottom are inclusive pixel indices, hence the +1; for example, ink spanning pixels
    // 88 to 1101 gives 44.0 to 551.0 points.
    return Ink{left / kPixelsPerPoint, top / kPixelsPerPoint, (right + 1) / kPixelsPerPoint,
               (bottom + 1) / kPixelsPerPoint};
}

// Runs of white space as one space, ligatures ("ﬁ") as their letters.
QString plainText(const QString& text) {
    // NFKC splits ligatures into letters, and collapsing white space lets phrases that pdftotext
    // broke across lines still match.
    return text.normalized(QString::NormalizationForm_KC)
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

}  // namespace

class PdfWriterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A failed check in initTestCase stops every test in the class, so a missing tool fails
        // once and clearly.
        for (const char* tool : {"pdfinfo", "pdftoppm", "pdftotext", "pdfimages"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "poppler-utils is missing: run scripts/setup.sh");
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

        // An empty string on failure lets the checks below fail and print whatever pdfinfo gave.
        const QString info = poppler(QStringLiteral("pdfinfo"), {qs(file)}).value_or(QString());
        const QRegularExpression a4(QStringLiteral("Page size: +595 x 842 pts \\(A4\\)"));
        QVERIFY2(info.contains(a4), qPrintable(info));
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(info);
        QVERIFY(pages.hasMatch());
        // More than one page is needed because the loop below renders page 2.
        QVERIFY2(pages.captured(1).toInt() > 1, qPrintable(info));
        // The report's title is the document's, as viewers and file listings show it.
        QVERIFY(!report->title.empty());
        const QRegularExpression title(QStringLiteral("^Title: +%1$").arg(
                                           QRegularExpression::escape(QString::fromStdString(report->title))),
                                       QRegularExpression::MultilineOption);
        QVERIFY2(info.contains(title), qPrintable(info));

        for (int page : {1, 2}) {
            const QImage image = renderPage(file, page);
            QCOMPARE(image.size(), QSize(1190, 1684));
            const std::optional<Ink> ink = inkOf(image);
            QVERIFY(ink.has_value());
            // Only page 1 must start within a point of the 44-point left margin; every page must
            // stay inside both margins.
            if (page == 1) QVERIFY2(ink->left >= 44 && ink->left < 45, qPrintable(QString::number(ink->left)));
            QVERIFY(ink->left >= 44 && ink->right <= 595 - 44);
            // Top and bottom margins are 40 points.
            QVERIFY(ink->top >= 40 && ink->bottom <= 842 - 40);
        }
    }

    // A line that may not wrap, longer than the text width, would run off the page: the page is drawn smaller instead.
    void wideContentIsScaledDownToTheTextWidth() {
        const fs::path file = folder() / "wide.pdf";
        ReportExport::writePDF(
            "<html><body><p style=\"white-space: pre\">" + std::string(300, 'W') + "</p></body></html>", "Wide", file);
        const std::optional<Ink> ink = inkOf(renderPage(file, 1));
        QVERIFY(ink.has_value());
        // Half a point of slack allows for rasterising at two pixels a point.
        QVERIFY2(ink->left >= 44 && ink->right <= 595 - 44 + 0.5, qPrintable(QString::number(ink->right)));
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
        // The report does show titles; its Markdown escapes the tag, so that no viewer fetches the image.
        const std::string escaped = "\\<img src=\"file:///etc/hostname\"\\>";
        QVERIFY(report->markdown().find(escaped) != std::string::npos);
        QVERIFY(report->markdown().find(tag) == std::string::npos);
        const fs::path file = folder() / "titles.pdf";
        ReportExport::save(*report, SaveAnswer{qs(file), SaveFormat::pdf});
        const QString text =
            plainText(poppler(QStringLiteral("pdftotext"), {qs(file), QStringLiteral("-")}).value_or(QString()));
        // The PDF shows the tag literally; the slice of text printed on failure is where titles
        // fall.
        QVERIFY2(text.contains(QString::fromStdString(tag)), qPrintable(text.mid(1500, 3000)));
    }

    // The CLAUDE.md rule prints in the monospaced face the app ships, about as large as the text around it.
    void codeBlocksPrintInJetBrainsMonoAtAReadableSize() {
        const Report report{"t",
                            {Report::Paragraph{"Rule for CLAUDE.md:"},
                             Report::Code{"## Command output\n- Run tests quietly and show only failures."}}};
        const fs::path file = folder() / "code.pdf";
        ReportExport::writePDF(report.html(), report.title, file);
        // pdffonts lists the fonts embedded in the file, by name.
        const QString fonts = poppler(QStringLiteral("pdffonts"), {qs(file)}).value_or(QString());
        QVERIFY2(fonts.contains(QStringLiteral("JetBrainsMono")), qPrintable(fonts));

        // Word boxes in points: the code's words stand at least nine tenths as tall as the paragraph's.
        const QString boxes =
            poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), qs(file), QStringLiteral("-")})
                .value_or(QString());
        const auto heightOf = [&boxes](const QString& word) {
            // pdftotext -bbox writes each word with its yMin, xMax and yMax attributes; the two y
            // values give the word's height in points.
            const QRegularExpression pattern(
                QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">%1<").arg(word));
            const QRegularExpressionMatch match = pattern.match(boxes);
            // An unmatched word gives 0, which the check below rejects.
            return match.hasMatch() ? match.captured(2).toDouble() - match.captured(1).toDouble() : 0.0;
        };
        const double body = heightOf(QStringLiteral("Rule"));
        const double code = heightOf(QStringLiteral("quietly"));
        QVERIFY2(body > 0 && code > 0, qPrintable(boxes));
        QVERIFY2(code >= 0.9 * body, qPrintable(QStringLiteral("code %1, body %2").arg(code).arg(body)));
    }

    // Even a tag that reaches the page as markup reads nothing: the file it names is never opened.
    void thePageLoadsNoResource_data() {
        QTest::addColumn<bool>("asURL");
        QTest::newRow("path") << false;
        QTest::newRow("file URL") << true;
    }
    void thePageLoadsNoResource() {
        QFETCH(bool, asURL);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const fs::path png = folder() / "picture.png";
        QVERIFY(picture.save(qs(png)));
        // A non-blocking descriptor makes read() return -1 with EAGAIN when no event is queued,
        // instead of waiting.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The watch is added after the picture is saved, so only later opens or reads of the file
        // are reported.
        QVERIFY(::inotify_add_watch(watch, png.c_str(), IN_OPEN | IN_ACCESS) >= 0);

        // One row names the file as a plain path, the other as a file URL, so both forms are
        // checked.
        const std::string source = asURL ? QUrl::fromLocalFile(qs(png)).toString().toStdString() : png.string();
        ReportExport::renderPDF("<html><body><p>before</p><img src=\"" + source + "\"><p>after</p></body></html>");
        char events[4096];
        const ssize_t read = ::read(watch, events, sizeof events);
        // errno is saved before close(), which may change it.
        const int error = errno;
        ::close(watch);
        QCOMPARE(read, ssize_t{-1});
        QCOMPARE(error, EAGAIN);
    }

    // A file that cannot be written says why, in the system's words, as a Markdown export does; only a page that
    // cannot be made at all has the one text of its own.
    void failuresSayWhy_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("place");  // what stands in the way
        QTest::addColumn<QString>("reason");
        // A lone 0xE9 byte is not valid UTF-8, so no page can be made and the generic text is
        // expected.
        QTest::newRow("not UTF-8") << QByteArray("<p>caf\xE9</p>") << "" << "The file couldn't be saved.";
        QTest::newRow("a folder where the file should be") << QByteArray("<p>x</p>") << "folder" << "Is a directory";
        QTest::newRow("a missing folder") << QByteArray("<p>x</p>") << "missing" << "No such file or directory";
        QTest::newRow("a path through a file") << QByteArray("<p>x</p>") << "through" << "Not a directory";
        // "File too large" is the system's text when a write passes the file size limit.
        QTest::newRow("no room for the file") << QByteArray("<p>x</p>") << "full" << "File too large";
    }
    void failuresSayWhy() {
        QFETCH(QByteArray, html);
        QFETCH(QString, place);
        QFETCH(QString, reason);
        fs::path file = folder() / "failed.pdf";
        // The folder is shared by all rows, so leftovers from an earlier row are removed first.
        fs::remove_all(file);
        fs::remove_all(folder() / "plain");
        // The directory holds a child so it cannot be replaced as an empty one.
        if (place == QStringLiteral("folder")) fs::create_directories(file / "inside");
        if (place == QStringLiteral("missing")) file = folder() / "missing" / "failed.pdf";
        if (place == QStringLiteral("through")) {
            writeFile(folder() / "plain", "a file");
            file = folder() / "plain" / "failed.pdf";
        }
        std::optional<test::FileSizeLimit> limit;
        // 1024 bytes is below any PDF, so the write must fail partway.
        if (place == QStringLiteral("full")) limit.emplace(1024);  // far below any page
        try {
            ReportExport::writePDF(html.toStdString(), "Failed", file);
            // Reaching this line means writePDF did not throw.
            QFAIL("no error");
        } catch (const ReportExport::SaveError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), reason);
        }
        // The size limit is lifted before the checks, which touch the file system.
        limit.reset();
        // The directory in the file's place survives with its contents.
        QCOMPARE(fs::exists(folder() / "failed.pdf" / "inside"), place == QStringLiteral("folder"));
        // No partial file is left behind.
        if (place != QStringLiteral("folder")) QVERIFY(!fs::exists(file));
        // A failed write does not create missing parent folders.
        QVERIFY(!fs::exists(folder() / "missing"));
    }

private:
    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }

    std::unique_ptr<FixtureHome> m_home;
    // The folder and everything in it are removed when the test object is destroyed.
    QTemporaryDir m_folder;
    // A right-to-left override in a chat title would print the rest of its line backwards: the PDF and the Markdown
    // show the title in order.
    void bidiControlsInChatTitlesDoNotReorderThem() {
        const std::string hostile = "Fix the \u202Egnp.nigol\u202C page please";
        const std::string inOrder = "Fix the gnp.nigol page please";
        const auto analysis = analysisOf(*m_home, [&hostile](std::vector<ChatLog>& chats) {
            for (ChatLog& chat : chats) {
                chat.firstPrompt = hostile;
                chat.editedFiles.clear();
            }
        });
        const std::optional<Report> report =
            ReportExport::makeReport(inputsFor(analysis, QStringLiteral("All time"), FixtureHome::now()));
        QVERIFY(report.has_value());

        const fs::path markdown = folder() / "bidi.md";
        ReportExport::save(*report, SaveAnswer{qs(markdown), SaveFormat::markdown});
        const std::string written = readFile(markdown);
        QVERIFY(written.find(inOrder) != std::string::npos);
        QVERIFY(written.find("\u202E") == std::string::npos);

        const fs::path pdf = folder() / "bidi.pdf";
        ReportExport::save(*report, SaveAnswer{qs(pdf), SaveFormat::pdf});
        const QString text =
            plainText(poppler(QStringLiteral("pdftotext"), {qs(pdf), QStringLiteral("-")}).value_or(QString()));
        QVERIFY2(text.contains(QString::fromStdString(inOrder)), qPrintable(text.mid(1500, 3000)));
    }
};

PLOVIK_APP_TEST(PdfWriterTest);

}  // namespace plovik

#include "PdfWriterTest.moc"
