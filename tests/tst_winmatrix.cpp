// The fault matrix through the real main window: a course on the test publisher server
// in the network sandbox, opened with a click on its library row; its video is opened
// with a click on its row while its file fills from the content servers, one injected
// fault per row. Each row reads what a user sees (the error overlay's sentence, or the
// position moving on), and compares the file in the course folder with the server's:
// byte-identical when the play completed it, otherwise a prefix, never a wrong byte
// and never longer. A click on the course's text page ends each play, as a user would.
//
// Every row also prints one line "MATRIX|fault|code|overlay|playback|bytes|verdict|requests"
// that tools/faultmatrix.sh --window turns into the table.
#include "TestMain.h"
#include "UserClick.h"

#include "view/ErrorOverlay.h"
#include "app/Startup.h"
#include "app/MainWindow.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/LibraryRow.h"
#include "course/MediaRow.h"
#include "course/SidePanel.h"
#include "course/TextRow.h"
#include "media/Decoder.h"
#include "media/Downloader.h"
#include "media/VeloReader.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/PlaybackArea.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "TestServer.h"

namespace {
using TestServer::Control;
const QByteArray kLid = QByteArray::fromHex("5ee7a1d0c0ffee00000000c1");
const QByteArray kCid = QByteArray::fromHex("5ee7a1d0c0ffee00000000c2");
const QString kVideo = QStringLiteral("5ee7a1d0c0ffee00000000d1");
const QString kText = QStringLiteral("5ee7a1d0c0ffee00000000d2");
// The overlay's English sentences (the error table).
const QString kUnknownFile =
    QStringLiteral("This file is not uploaded or removed from the server by the publisher.");
const QString k503 = QStringLiteral("Unknown error 503-0 occured.");

QString ServerDir() {
    return qEnvironmentVariable("TARSILO_PUBLISHER_DIR") + "/" + kLid.toHex() + "/" + kCid.toHex();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Content-server requests in the request log that a fault rule acted on.
int FaultsActed() {
    int n = 0;
    QFile f(qEnvironmentVariable("TARSILO_SERVER_LOG"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("label").toString().startsWith("dl") && o.contains("fault")) ++n;
    }
    return n;
}

// Requests the content servers have logged since the last reset.
int ContentRequests() {
    int n = 0;
    QFile f(qEnvironmentVariable("TARSILO_SERVER_LOG"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (QJsonDocument::fromJson(line).object().value("label").toString().startsWith("dl")) ++n;
    return n;
}

template <typename Row> Row* Find(QWidget* page, const QString& hex) {
    for (Row* r : page->findChildren<Row*>())
        if (r->id().toHex() == hex.toLatin1()) return r;
    return nullptr;
}
} // namespace

class TestWinMatrix : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Settings m_settings;
    QTranslator m_english;
    std::unique_ptr<MainWindow> m_win;
    QByteArray m_server;  // the server's copy of the video's file
    qint64 m_payload = 0; // first byte after the frame index

    MainWindow& win() { return *m_win; }
    CoursePage* page() { return win().sidePanel()->coursePage(); }
    QString Local() const { return m_dir.filePath("course/" + kVideo + ".velo"); }

    // About 600 KB: 5 s of H.264 and AAC, packed by our tool.
    bool MakeVideo() {
        const QString mp4 = m_dir.filePath("clip.mp4");
        QProcess ff;
        ff.start("ffmpeg", {"-v",
                            "error",
                            "-y",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440:duration=5:sample_rate=48000",
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc2=size=320x240:rate=25:duration=5",
                            "-c:a",
                            "aac",
                            "-b:a",
                            "96k",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "veryfast",
                            "-pix_fmt",
                            "yuv420p",
                            "-b:v",
                            "900k",
                            "-g",
                            "25",
                            mp4});
        if (!ff.waitForFinished(120000) || ff.exitCode() != 0) return false;
        const QString velo = ServerDir() + "/" + kVideo + ".velo";
        QDir().mkpath(ServerDir());
        if (QProcess::execute(VELO_EXE, {"pack", mp4, velo}) != 0) return false;
        m_server = ReadAll(velo);
        VeloReader reader;
        if (reader.OpenFile(velo.toStdString()) != 0) return false;
        m_payload = reader.AudioEntries()[0].pos;
        for (uint32_t i = 0; i < reader.VideoCount(); ++i)
            m_payload = std::min<qint64>(m_payload, reader.VideoEntries()[i].pos);
        reader.Close();
        return m_server.size() > 300000;
    }

    // The course: the video (hosts dl0 to dl3) and a text page.
    bool WriteCourse() {
        const QJsonObject info{{"name", "Fault matrix"}, {"desc", "Streams under faults."}};
        const QJsonArray data{
            QJsonObject{{"_id", kVideo},
                        {"type", "vid"},
                        {"stat", 1},
                        {"name", "Clip"},
                        {"time", 5},
                        {"size", QJsonArray{double(m_server.size()), 0}},
                        {"cdn", QJsonArray{3, 0}}},
            QJsonObject{
                {"_id", kText}, {"type", "txt"}, {"stat", 1}, {"name", "Notes"}, {"text", "<p>Text.</p>"}},
        };
        return WriteFile(ServerDir() + "/info.json", QJsonDocument(info).toJson()) &&
               WriteFile(ServerDir() + "/data.json", QJsonDocument(data).toJson());
    }

    // Ends the play as a user does, with a click on the text page, and waits
    // until the Decoder has let go of the file.
    void EndPlay() {
        TextRow* text = Find<TextRow>(page(), kText);
        QVERIFY(text);
        if (win().currentRow() != text) {
            USER_CLICK(text->nameLabel());
            QTRY_COMPARE(win().currentRow(), static_cast<ContentRow*>(text));
        }
        QTRY_COMPARE_WITH_TIMEOUT(win().decoder()->PendingPlays(), 0, 30000);
    }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariable("TARSILO_SERVER_CONTROL").isEmpty())
            QSKIP("runs inside tools/netbox.sh with the test publisher server");
        QVERIFY(m_dir.isValid());
        QVERIFY(Startup::LoadTranslation(m_english, "English"));
        QCoreApplication::installTranslator(&m_english);
        QVERIFY(MakeVideo());
        QVERIFY(WriteCourse());
        QVERIFY(Database::Open(m_dir.filePath("data")));
        Settings::setInstance(&m_settings);
        m_settings.SetLanguage("English");
        m_settings.ltr = true;
        m_settings.pcache = 1;
        QSqlQuery q;
        q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, '{}', ?, 1)");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.addBindValue(m_dir.filePath("course"));
        QVERIFY(q.exec());

        m_win = std::make_unique<MainWindow>();
        m_win->resize(1000, 650);
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        // The host order is fixed: pairs [1, 0], so requests go to dl2, dl0, dl3, dl1, dl2, ...
        win().decoder()->downloader()->SetRandom([] { return 0u; });
        LibraryPage* library = win().sidePanel()->library();
        QTRY_VERIFY_WITH_TIMEOUT(!library->findChildren<LibraryRow*>().isEmpty() &&
                                     library->findChildren<LibraryRow*>().first()->described(),
                                 30000);
        USER_CLICK(library->findChildren<LibraryRow*>().first()->nameLabel());
        QTRY_VERIFY_WITH_TIMEOUT(page()->isVisible() && Find<MediaRow>(page(), kVideo), 30000);
        EndPlay(); // the text page is the row open between plays
    }
    void cleanupTestCase() {
        m_win.reset();
        Settings::setInstance(nullptr);
    }

    void matrix_data() {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<qint64>("present"); // bytes already on disk before the play
        QTest::addColumn<int>("code");       // the error the user sees, 0: none
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<bool>("complete"); // the file ends complete
        // A host's request numbers count from 1; "dl*" with a number hits that request of every host.
        auto rule = [](const QString& r) { return QByteArray(R"({"rules":[)") + r.toUtf8() + "]}"; };
        const qint64 half = m_server.size() / 2;
        const QString none;
        QTest::newRow("no fault") << QByteArray() << qint64(0) << 0 << none << true;
        QTest::newRow("302 hands over to another host")
            << rule(R"({"host":"dl2","status":302})") << qint64(0) << 0 << none << true;
        QTest::newRow("307 hands over to another host")
            << rule(R"({"host":"dl2","status":307})") << half << 0 << none << true;
        QTest::newRow("302 from every host")
            << rule(R"({"host":"dl*","status":302})") << qint64(0) << 580 << kUnknownFile << false;
        QTest::newRow("400 on a resumed range")
            << rule(R"({"host":"dl*","request":1,"status":400})") << half << 0 << none << true;
        QTest::newRow("403") << rule(R"({"host":"dl*","request":[1,2],"status":403})") << qint64(0) << 0
                             << none << true;
        QTest::newRow("404") << rule(R"({"host":"dl*","request":[1,2],"status":404})") << qint64(0) << 0
                             << none << true;
        QTest::newRow("500 on a resumed range")
            << rule(R"({"host":"dl2","request":1,"status":500})") << half << 0 << none << true;
        QTest::newRow("500 from two hosts in a row on a resumed range")
            << rule(R"({"host":"dl*","request":1,"status":500})") << half << 0 << none << true;
        QTest::newRow("503") << rule(R"({"host":"dl*","status":503})") << half << 503 << k503 << false;
        QTest::newRow("503 with a late status text")
            << rule(R"({"host":"dl*","status":503,"body":"Service Unavailable","rate":8})") << half << 503
            << k503 << false;
        QTest::newRow("503 after the first bytes")
            << rule(R"({"host":"dl2","request":1,"cut":150000},{"host":"dl*","status":503})") << qint64(0)
            << 503 << k503 << false;
        QTest::newRow("cut after 10 bytes (header)")
            << rule(R"({"host":"dl2","request":1,"cut":10})") << qint64(0) << 0 << none << true;
        const QByteArray index = QString("cut after %1 bytes (inside the index)").arg(m_payload / 2).toUtf8();
        const QByteArray after =
            QString("cut after %1 bytes (the index ends at %2)").arg(m_payload + 1).arg(m_payload).toUtf8();
        QTest::newRow(index.constData())
            << rule(QString(R"({"host":"dl2","request":1,"cut":%1})").arg(m_payload / 2)) << qint64(0) << 0
            << none << true;
        QTest::newRow(after.constData())
            << rule(QString(R"({"host":"dl2","request":1,"cut":%1})").arg(m_payload + 1)) << qint64(0) << 0
            << none << true;
        QTest::newRow("cut after 100000 bytes (payload), on every host")
            << rule(R"({"host":"dl*","request":1,"cut":100000})") << qint64(0) << 0 << none << true;
        QTest::newRow("cut 5000 bytes into a resumed range, on every host")
            << rule(R"({"host":"dl*","request":1,"cut":5000})") << half << 0 << none << true;
        QTest::newRow("captive portal page on the first request of every host")
            << rule(R"({"host":"dl*","request":1,"portal":true})") << qint64(0) << 0 << none << true;
        QTest::newRow("captive portal page on a resumed range")
            << rule(R"({"host":"dl*","request":1,"portal":true})") << half << 0 << none << true;
        QTest::newRow("whole file with bytes ignored on a resumed range")
            << rule(R"({"host":"dl*","request":1,"whole":true})") << half << 0 << none << true;
        QTest::newRow("whole file chunked with bytes ignored on a resumed range")
            << rule(R"({"host":"dl*","request":1,"whole":true,"chunked":true})") << half << 0 << none << true;
        QTest::newRow("the asked length from the wrong byte on a resumed range")
            << rule(R"({"host":"dl*","request":1,"from":1000})") << half << 0 << none << true;
        QTest::newRow("wrong length on a resumed range")
            << rule(R"({"host":"dl*","request":1,"body":"0123456789","repeat":1000})") << half << 0 << none
            << true;
        QTest::newRow("empty 200 on a resumed range")
            << rule(R"({"host":"dl*","request":1,"body":""})") << half << 0 << none << true;
        QTest::newRow("stall with no bytes")
            << rule(R"({"host":"dl2","request":1,"hang":4})") << qint64(0) << 0 << none << true;
        QTest::newRow("slow link, 50 KB/s")
            << rule(R"({"host":"dl*","rate":51200})") << half << 0 << none << true;
    }
    void matrix() {
        QFETCH(QByteArray, plan);
        QFETCH(qint64, present);
        QFETCH(int, code);
        QFETCH(QString, overlay);
        QFETCH(bool, complete);
        QVERIFY(Control("/reset"));
        if (!plan.isEmpty()) QVERIFY(Control("/faults", plan));
        QVERIFY(WriteFile(Local(), m_server.left(int(present))));

        MediaRow* video = Find<MediaRow>(page(), kVideo);
        QVERIFY(video);
        ErrorOverlay* error = win().playbackArea()->error();
        QSignalSpy errors(win().decoder(), &Decoder::Error);
        QSignalSpy positions(win().decoder(), &Decoder::Playing);
        USER_CLICK(video->nameLabel());
        QCOMPARE(win().currentRow(), static_cast<ContentRow*>(video));
        // The play is over when the overlay shows, or when the file is complete and
        // the position the user sees has passed the first second.
        const bool over = QTest::qWaitFor(
            [&] {
                return error->isVisible() ||
                       (QFileInfo(Local()).size() >= m_server.size() && win().currentSecond() >= 1);
            },
            90000);
        const int played = win().currentSecond();
        const bool errorShown = error->isVisible();
        QString shownText = "-";
        QString why; // what is wrong with the overlay as a user sees it
        if (errorShown) {
            QLabel* message = error->message();
            why = UserClick::Check(message, message->rect().center());
            // 580 and the unlisted statuses offer no next step: no button, no help.
            if (why.isEmpty() && error->foot()->isVisible()) why = "the overlay offers buttons";
            shownText = message->text();
        }
        const int shown = errors.isEmpty() ? 0 : errors.first().at(0).toInt();
        EndPlay();

        const QByteArray disk = ReadAll(Local());
        const bool identical = disk == m_server;
        const bool prefix = disk.size() <= m_server.size() && m_server.startsWith(disk);
        const QString bytes = QString("%1 / %2 %3")
                                  .arg(disk.size())
                                  .arg(m_server.size())
                                  .arg(identical ? "identical"
                                       : prefix  ? "prefix"
                                                 : "WRONG BYTES");
        // A row whose fault never acted would show nothing.
        const int acted = FaultsActed();
        const bool pass = (plan.isEmpty() || acted > 0) && over && shown == code &&
                          errorShown == (code != 0) && why.isEmpty() && (code == 0 || shownText == overlay) &&
                          prefix && identical == complete && (code != 0 || played >= 1);
        qInfo().noquote() << QString("MATRIX|%1|%2|%3|%4|%5|%6|%7")
                                 .arg(QTest::currentDataTag())
                                 .arg(shown ? QString::number(shown) : "none")
                                 .arg(shownText)
                                 .arg(played >= 1  ? QString("played to %1 s").arg(played)
                                      : errorShown ? QString("stopped")
                                                   : QString("did not start"))
                                 .arg(bytes)
                                 .arg(pass ? "pass" : "FAIL")
                                 .arg(ContentRequests());

        QVERIFY(over);
        if (!plan.isEmpty()) QVERIFY2(acted > 0, "no request met the fault");
        QCOMPARE(shown, code);
        QCOMPARE(errorShown, code != 0);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        if (code) QCOMPARE(shownText, overlay);
        QVERIFY2(prefix, qPrintable(bytes));
        QCOMPARE(identical, complete);
        if (code == 0) QVERIFY(played >= 1);
    }
};

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName("Tarsilo");
    TestWinMatrix test;
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_winmatrix.moc"
