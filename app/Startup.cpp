#include "app/Startup.h"

#include "app/PlayStats.h"
#include "widgets/StyleSheet.h"
#include "widgets/MessageDialog.h"
#include "app/MainWindow.h"
#include "store/AppGlobals.h"
#include "store/BrandConfig.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QResource>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <memory>

namespace {
// Set beside QT_XCB_GL_INTEGRATION when start-up chose it.
const char* const kGlLeftOut = "TARSILO_GL_LEFT_OUT";
} // namespace

int Startup::RegisterFonts() {
    int registered = 0;
    for (const char* path : {":/font/fn.ttf", ":/font/fb.ttf", ":/font/ft.ttf"}) {
        // The fonts are stored uncompressed in the program, and the font
        // database and FreeType read them where they lie. Registered by path,
        // a font would be copied once into the database and once more for
        // each face made of it (1.4 MB and 0.5 MB a face).
        const QResource font(QString::fromLatin1(path));
        if (!font.isValid()) continue;
        const QByteArray data =
            font.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(font.data()), int(font.size()))
                : font.uncompressedData();
        registered += QFontDatabase::addApplicationFontFromData(data) >= 0;
    }
    return registered;
}

void Startup::InstallPalette() {
    QPalette palette = QApplication::palette();
    // Disabled text without an embossed highlight under it.
    palette.setBrush(QPalette::Disabled, QPalette::Light, QBrush(QColor(0, 0, 0, 0), Qt::SolidPattern));
    QApplication::setPalette(palette);
}

QString Startup::ChooseLanguage(const QString& list, const QString& defaultLanguage) {
    const QStringList entries = list.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    if (entries.size() == 1) return entries.first();

    // No translation is installed yet, so the texts here are fixed.
    auto* dialog = new MessageDialog;
    dialog->setLayoutDirection(Qt::LeftToRight); // its fixed texts are English
    dialog->SetTitle(QCoreApplication::applicationName() + QStringLiteral(" Language"));
    auto* rows = new QListWidget;
    rows->addItems(entries);
    dialog->SetBody(rows);
    dialog->AddButton(QStringLiteral("Select"));

    QString preselect = defaultLanguage;
    if (preselect.isEmpty()) preselect = QLocale::languageToString(QLocale::system().language());
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->text() == preselect) rows->setCurrentRow(i);
    if (!rows->currentItem()) rows->setCurrentRow(1);

    dialog->exec();
    const QString language = rows->currentItem() ? rows->currentItem()->text() : entries.value(1);
    delete dialog;
    return language;
}

bool Startup::LoadTranslation(QTranslator& translator, const QString& language) {
    // The resources carry no suffix; the translator's search finds them.
    return translator.load(QStringLiteral(":/qm/") + language + QStringLiteral(".qm"));
}

bool Startup::LeftToRight() {
    return QCoreApplication::translate("QObject", "direction") == QLatin1String("ltr");
}

int Startup::DatabaseFailure() {
    // No translation is installed yet: the keys are shown as they are.
    auto* dialog = new MessageDialog;
    dialog->AddButton(QStringLiteral("Close APP"));
    dialog->SetText(QStringLiteral("DbErr."), false);
    const int result = dialog->exec();
    delete dialog;
    return result;
}

void Startup::LeaveOutOpenGL(char** argv) {
    // A player that left it out marks the variable as its own: the player it
    // starts again after a restart (which inherits it) decides afresh.
    if (qEnvironmentVariableIsSet(kGlLeftOut)) {
        qunsetenv(kGlLeftOut);
        qunsetenv("QT_XCB_GL_INTEGRATION");
    }
    // The user's own choice of the window system's OpenGL support stands.
    if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        openGLAvailable = qgetenv("QT_XCB_GL_INTEGRATION") != "none";
        return;
    }
    bool gpu = false;
    {
        // The data folder and the database driver need an application
        // object; this one lives only for the read.
        int probeArgc = 1;
        QCoreApplication probe(probeArgc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tarsilo"));
        const QString folder = Platform::instance()->DataFolder();
        if (!folder.isEmpty())
            gpu = Settings::StoredGpu(QDir(folder).filePath(QString::fromLatin1(Database::kFileName)));
    }
    if (gpu) return;
    // Every X window would otherwise pick its visual through OpenGL, which
    // loads the OpenGL driver (and with software rendering, its compiler).
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    qputenv(kGlLeftOut, "1");
    openGLAvailable = false;
}

int Startup::Run(int argc, char** argv, void (*loadLibraries)()) {
    PlayStats::Step("main");
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    LeaveOutOpenGL(argv);
    PlayStats::Step("gl_probe");

    QApplication app(argc, argv);
    PlayStats::Step("application");
    RegisterFonts();
    PlayStats::Step("fonts");
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setApplicationName(QStringLiteral("Tarsilo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("5.3.3.33"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/skin/icon")));
    // The installed desktop entry, so that desktops match the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.tarsilo.Tarsilo"));
    InstallPalette();
    PlayStats::Step("icon_palette");
    app.setStyleSheet(StyleSheet::Build());
    PlayStats::Step("style_sheet");

    if (!Database::Open()) return DatabaseFailure();
    PlayStats::Step("database");

    // Lives until the process ends.
    auto* settings = new Settings;
    Settings::setInstance(settings);
    if (settings->plang.isEmpty())
        settings->SetLanguage(ChooseLanguage(QString::fromUtf8(BrandConfig::languageList),
                                             QString::fromUtf8(BrandConfig::defaultLanguage)));
    siteBase = MakeSiteBase(QString::fromUtf8(BrandConfig::siteHost), settings->plang);
    PlayStats::Step("settings");

    auto translator = std::make_unique<QTranslator>();
    LoadTranslation(*translator, settings->plang);
    QCoreApplication::installTranslator(translator.get());
    settings->ltr = LeftToRight();
    PlayStats::Step("translation");

    auto* win = new MainWindow;    // shows itself
    PlayStats::Step("window");
    PlayStats::Attach(win); // only with TARSILO_STATS set (the window benchmark)
    if (loadLibraries) {
        PlayStats::LibrariesLoading();
        // After the window's first turn of the event loop: the dynamic
        // loader's lock, held while the libraries load, would otherwise hold
        // up the window's own loading of Qt plug-ins and the TLS library.
        QTimer::singleShot(0, &app, [loadLibraries] {
            PlayStats::Step("libraries_loading");
            // Not parented and never deleted: it ends in about 80 ms, and the
            // process ends with _exit, which a thread still loading cannot
            // hold up.
            QThread* loader = QThread::create(loadLibraries);
            QObject::connect(loader, &QThread::finished, qApp, &PlayStats::LibrariesLoaded);
            loader->start();
        });
    }
    const int code = app.exec();
    delete win;
    PlayStats::WriteSummary();
    QCoreApplication::removeTranslator(translator.get());
    translator.reset();
    Database::Close();
    return code;
}
