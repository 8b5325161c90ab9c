// `cmake --install` into a temporary prefix, as a user or a package build runs it: every file the desktop needs is
// there and valid, the installed program starts, and the nudge files are where the program looks for them.

#include "app/platform/AppContext.h"
#include "app/shell/PlovikApp.h"
#include "core/nudges/NudgeFiles.h"
#include "core/nudges/NudgeInstaller.h"
#include "tests/app/support/AppTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace plovik {

namespace {

struct InstalledFile {
    const char* path;
    bool executable = false;
    int pixels = 0;  // a PNG's width and height
};
constexpr InstalledFile kFiles[] = {
    {"bin/plovik", true},
    {"share/applications/plovik.desktop"},
    {"share/doc/plovik/changelog.gz"},
    {"share/doc/plovik/copyright"},
    {"share/icons/hicolor/128x128/apps/plovik.png", false, 128},
    {"share/icons/hicolor/256x256/apps/plovik.png", false, 256},
    {"share/icons/hicolor/48x48/apps/plovik.png", false, 48},
    {"share/icons/hicolor/scalable/apps/plovik.svg"},
    {"share/metainfo/io.github.plovik.plovik.metainfo.xml"},
    {"share/plovik/nudges/nudge.json"},
    {"share/plovik/nudges/plovik-guard.sh", true},
    {"share/plovik/nudges/plovik-lib.sh"},
    {"share/plovik/nudges/plovik-statusline.sh", true},
    {"share/plovik/nudges/plovik.md"},
};

}  // namespace

class InstallTest : public QObject {
    Q_OBJECT

    static constexpr int kWaitMs = 60'000;

    QTemporaryDir m_root;
    QString m_prefix;

    QString installed(const QString& relative) const { return m_prefix + QLatin1Char('/') + relative; }

    // A tool's exit code with its standard output and error merged.
    static std::pair<int, QString> run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit)
            return {-1, program + QStringLiteral(" did not finish: ") + process.errorString()};
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    // The environment of a user whose home is `home`, with nothing of this machine's desktop in it.
    static QProcessEnvironment userEnvironment(const QString& home, const QString& runtime) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : environment.keys())
            if (name.startsWith(QStringLiteral("XDG_")) || name.startsWith(QStringLiteral("DBUS_"))) environment.remove(name);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_prefix = m_root.filePath(QStringLiteral("prefix"));
        const auto [code, output] = run(QStringLiteral(PLOVIK_CMAKE_COMMAND),
                                        {QStringLiteral("--install"), QStringLiteral(PLOVIK_BUILD_DIR),
                                         QStringLiteral("--prefix"), m_prefix});
        QVERIFY2(code == 0, qPrintable(output));
    }

    void everyFileIsInItsPlace_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<int>("pixels");
        for (const InstalledFile& file : kFiles)
            QTest::newRow(file.path) << QString::fromLatin1(file.path) << file.executable << file.pixels;
    }

    void everyFileIsInItsPlace() {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        QFETCH(int, pixels);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(path));
        QVERIFY(info.size() > 0);
        QCOMPARE(info.isExecutable(), executable);
        if (pixels > 0) {
            // Drawn from the SVG, not blank: the icon's middle is opaque.
            const QImage image(info.filePath());
            QCOMPARE(image.size(), QSize(pixels, pixels));
            QCOMPARE(qAlpha(image.pixel(pixels / 2, pixels / 2)), 255);
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        }
    }

    // Nothing else is installed: a stray file would go into the package too.
    void nothingElseIsInstalled() {
        QStringList found;
        for (const std::filesystem::directory_entry& entry :
             std::filesystem::recursive_directory_iterator(m_prefix.toStdString()))
            if (entry.is_regular_file())
                found << QString::fromStdString(std::filesystem::relative(entry.path(), m_prefix.toStdString()).string());
        found.sort();
        QStringList expected;
        for (const InstalledFile& file : kFiles) expected << QString::fromLatin1(file.path);
        expected.sort();
        QCOMPARE(found, expected);
    }

    void theDesktopEntryAndTheMetadataValidate() {
        const auto [desktopCode, desktopOutput] =
            run(QStringLiteral("desktop-file-validate"), {installed(QStringLiteral("share/applications/plovik.desktop"))});
        QCOMPARE(desktopCode, 0);
        QCOMPARE(desktopOutput, QString());  // silent: no hint, no warning
        const auto [appstreamCode, appstreamOutput] =
            run(QStringLiteral("appstreamcli"),
                {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
                 installed(QStringLiteral("share/metainfo/io.github.plovik.plovik.metainfo.xml"))});
        QVERIFY2(appstreamCode == 0, qPrintable(appstreamOutput));
        QVERIFY2(!appstreamOutput.contains(QRegularExpression(QStringLiteral("^[EWIP]: "),
                                                                QRegularExpression::MultilineOption)),
                 qPrintable(appstreamOutput));
    }

    // The desktop matches a window to its entry by the entry's file name (Wayland's app id) and by the X11 class,
    // which Qt takes from the application's name.
    void theDesktopEntryNamesTheProgramAsItRuns() {
        PlovikApp::prepare();
        QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"),
                 QFileInfo(installed(QStringLiteral("share/applications/plovik.desktop"))).fileName());
        QSettings entry(installed(QStringLiteral("share/applications/plovik.desktop")), QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("StartupWMClass")).toString(), QCoreApplication::applicationName());
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("plovik"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("plovik"));
    }

    void theChangelogIsDebianStyleAndCompressed() {
        const auto [code, text] = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed(QStringLiteral("share/doc/plovik/changelog.gz"))});
        QCOMPARE(code, 0);
        QVERIFY2(text.startsWith(QStringLiteral("plovik (" PLOVIK_VERSION ") unstable; urgency=medium\n")), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\n -- .+ <.+@.+>  \\w{3}, \\d{2} \\w{3} \\d{4} "))));
    }

    // The installed program finds the nudge files beside it (resourceFolder of its own folder), and they install
    // into a fresh .claude folder as the Nudges screen installs them.
    void theInstalledNudgeFilesInstall() {
        const QString resources = resourceFolder(installed(QStringLiteral("bin")));
        QCOMPARE(resources, QDir::cleanPath(installed(QStringLiteral("share/plovik"))));
        const std::filesystem::path claude = std::filesystem::path(m_root.filePath(QStringLiteral("home/.claude")).toStdString());
        std::filesystem::create_directories(claude);
        const NudgeInstaller installer(claude, NudgeFiles::load(std::filesystem::path(resources.toStdString()) / "nudges"));
        installer.install(true);
        const NudgeInstaller::Status status = installer.status();
        QVERIFY(status.installed());
        QVERIFY(status.scriptsCurrent);
        QVERIFY(status.commandIsOurs());
    }

    // The installed program starts with a new user's home: it gets as far as opening its database (which the
    // main window's library does once the window is made), and a second start hands over to it and exits 0.
    void theInstalledProgramStarts() {
        QTemporaryDir user;
        const QString home = user.filePath(QStringLiteral("home"));
        const QString runtime = user.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QProcessEnvironment environment = userEnvironment(home, runtime);

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(installed(QStringLiteral("bin/plovik")), {});
        QVERIFY(first.waitForStarted(kWaitMs));
        const QString database = home + QStringLiteral("/.local/share/Plovik/plovik.sqlite");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(database) || first.state() == QProcess::NotRunning, kWaitMs);
        QVERIFY2(first.state() == QProcess::Running, qPrintable(QString::fromUtf8(first.readAll())));

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(installed(QStringLiteral("bin/plovik")), {});
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(kWaitMs));
        const QString output = QString::fromUtf8(first.readAll());
        // What Qt and the loader say when a library or the platform plugin is missing.
        static const QRegularExpression missing(
            QStringLiteral("shared object|could not (load|find) the qt platform plugin|cannot load library"),
            QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!output.contains(missing), qPrintable(output));
    }
};

PLOVIK_APP_TEST(InstallTest);

}  // namespace plovik

#include "InstallTest.moc"
