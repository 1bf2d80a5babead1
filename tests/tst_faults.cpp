// The fault matrix: a video streamed while its file fills, through the real Decoder,
// byte source, reader, decoders and sound device, against the test publisher server in
// the network sandbox with one injected fault per row. Each row checks the error code
// the user is shown (and its overlay text), whether playback went on, and the file on
// disk: byte-identical to the server's when it is complete, otherwise a prefix of it,
// never a wrong byte and never longer.
//
// Every row also prints one line "MATRIX|fault|code|overlay|playback|bytes|verdict|requests" that
// tools/faultmatrix.sh turns into the table.
#include "model/ContentOverlap.h"
#include "TestMain.h"
#include "view/ErrorOverlay.h"
#include "app/Startup.h"
#include "media/Decoder.h"
#include "store/Settings.h"
#include "ContentServer.h"
#include "../tools/mediaplay/MediaHarness.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace media_test;

namespace {

// Serves both as the file name on the server and on disk and, decoded from hex to 12 bytes, as the
// item's id. The tests build both from this one string so that they cannot drift apart.
const QString kIdHex = "c00000000000000000000001";

// A file that cannot be opened reads as empty, the same as an empty file. Empty counts as a prefix
// of the server's copy, so a missing file fails the comparison for a complete file but passes the
// prefix check.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// initTestCase packs one clip and publishes it once. The tests share that copy, the server and the
// settings, so they begin with Reset() to drop the rules and request log left by the previous run,
// and they play into a temporary folder of their own.
class TestFaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_clips;
    QByteArray m_server;  // the server's copy
    qint64 m_payload = 0; // first byte after the frame index
    ContentServer m_content;
    std::unique_ptr<Settings> m_settings;

private Q_SLOTS:
    void initTestCase() {
        // A skip in initTestCase makes Qt Test skip the test functions too, so none of them runs
        // with m_server still empty.
        if (!ContentServer::Available()) QSKIP("runs inside tools/netbox.sh with the test publisher server");
        // Held by the fixture because setInstance() receives a bare pointer and the tests later
        // change settings through this member.
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        // About 600 KB: 5 s of H.264 and AAC.
        const QString mp4 = m_clips.filePath("clip.mp4");
        QProcess ff;
        // 900 kbit/s of video plus 96 kbit/s of audio over 5 s is about 622,000 bytes. With 25
        // frames a second, "-g 25" puts key frames at most one second apart.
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
        // This says only that ffmpeg ended within two minutes, whatever its exit code. The pack
        // step and the size check below look at the result.
        QVERIFY(ff.waitForFinished(120000));
        const QString velo = m_clips.filePath(kIdHex + ".velo");
        QCOMPARE(QProcess::execute(VELO_EXE, {"pack", mp4, velo}), 0);
        m_server = ReadAll(velo);
        // The rows rely on this size. "cut inside the payload, three times" hands out at most 3 x
        // 100,000 bytes under the fault, so a file above 300,000 is still incomplete when the
        // fault-free request comes.
        QVERIFY(m_server.size() > 300000);
        VeloReader reader;
        QCOMPARE(reader.OpenFile(velo.toStdString()), 0);
        // The payload begins at the lowest position of any frame. The first audio entry is the
        // starting value and the loop lowers it over the video entries: audio at 9000 and a video
        // frame at 8000 give 8000. The clip must have an audio track, or entry 0 does not exist.
        m_payload = reader.AudioEntries()[0].pos;
        for (uint32_t i = 0; i < reader.VideoCount(); ++i)
            m_payload = std::min<qint64>(m_payload, reader.VideoEntries()[i].pos);
        reader.Close();
        m_content.Put(kIdHex + ".velo", m_server);
    }

    // A rule with "request" strikes just the requests of those numbers, so later ones succeed and
    // the row expects a complete file. A rule without it keeps striking the hosts it names. The
    // rows with a non-zero code are those that expect an incomplete file.
    void matrix_data() {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<qint64>("present"); // bytes already on disk before the play
        QTest::addColumn<int>("code");       // the error the user sees, 0: none
        QTest::addColumn<bool>("complete");  // the file ends complete
        // Host mask 3 with the shuffle fixed: requests go to dl2, dl0, dl3, dl1, dl2, ...
        auto rule = [](const QString& r) { return QByteArray(R"({"rules":[)") + r.toUtf8() + "]}"; };
        // Rows that start from half test a resume: a wrong answer there could spoil bytes already
        // on disk, while rows from 0 test the header and index arriving for the first time.
        const qint64 half = m_server.size() / 2;
        QTest::newRow("no fault") << QByteArray() << qint64(0) << 0 << true;
        QTest::newRow("302 hands over to another host")
            << rule(R"({"host":"dl2","status":302})") << qint64(0) << 0 << true;
        QTest::newRow("307 hands over to another host")
            << rule(R"({"host":"dl2","status":307})") << qint64(0) << 0 << true;
        // With a single redirecting host another one takes over, as in the two rows above. Here no
        // host is left that delivers, so the play has to end with an error.
        QTest::newRow("302 from every host")
            << rule(R"({"host":"dl*","status":302})") << qint64(0) << 580 << false;
        QTest::newRow("400 on a resumed range")
            << rule(R"({"host":"dl*","request":1,"status":400})") << half << 0 << true;
        QTest::newRow("403") << rule(R"({"host":"dl*","request":[1,2],"status":403})") << qint64(0) << 0
                             << true;
        QTest::newRow("404") << rule(R"({"host":"dl*","request":[1,2],"status":404})") << qint64(0) << 0
                             << true;
        QTest::newRow("500 on a resumed range")
            << rule(R"({"host":"dl2","request":1,"status":500})") << half << 0 << true;
        QTest::newRow("500 from two hosts in a row on a resumed range")
            << rule(R"({"host":"dl*","request":1,"status":500})") << half << 0 << true;
        QTest::newRow("503") << rule(R"({"host":"dl*","status":503})") << half << 503 << false;
        // The 19 characters of the body at 8 bytes a second take over two seconds, so the status
        // is known well before its text is complete. The code shown must be the same as in the row
        // above.
        QTest::newRow("503 with a late status text")
            << rule(R"({"host":"dl*","status":503,"body":"Service Unavailable","rate":8})") << half << 503
            << false;
        QTest::newRow("cut after 10 bytes (header)")
            << rule(R"({"host":"dl*","request":1,"cut":10})") << qint64(0) << 0 << true;
        QTest::newRow("cut inside the index")
            << rule(QString(R"({"host":"dl*","request":1,"cut":%1})").arg(m_payload / 2)) << qint64(0) << 0
            << true;
        // One byte past the index: the index arrives whole together with a single byte of payload,
        // the smallest cut that leaves the index usable and the first frame broken.
        QTest::newRow("cut after the index")
            << rule(QString(R"({"host":"dl*","request":1,"cut":%1})").arg(m_payload + 1)) << qint64(0) << 0
            << true;
        QTest::newRow("cut inside the payload, three times")
            << rule(R"({"host":"dl*","request":[1,2,3],"cut":100000})") << qint64(0) << 0 << true;
        QTest::newRow("cut on a resumed range")
            << rule(R"({"host":"dl*","request":1,"cut":5000})") << half << 0 << true;
        QTest::newRow("captive portal page on the first request of every host")
            << rule(R"({"host":"dl*","request":1,"portal":true})") << qint64(0) << 0 << true;
        QTest::newRow("captive portal page on a resumed range")
            << rule(R"({"host":"dl*","request":1,"portal":true})") << half << 0 << true;
        // The answer starts at byte 0 although the request asked for a later one. Appending it
        // would put the file's header in the middle of the local copy, which the prefix check
        // would report as wrong bytes.
        QTest::newRow("whole file with bytes ignored on a resumed range")
            << rule(R"({"host":"dl*","request":1,"whole":true})") << half << 0 << true;
        // A chunked answer carries no Content-Length, so the mismatch cannot be seen from an
        // announced length.
        QTest::newRow("whole file chunked with bytes ignored on a resumed range")
            << rule(R"({"host":"dl*","request":1,"whole":true,"chunked":true})") << half << 0 << true;
        // The length is what was asked for and only the position is wrong, so a length check alone
        // would accept these bytes.
        QTest::newRow("the asked length from the wrong byte on a resumed range")
            << rule(R"({"host":"dl*","request":1,"from":1000})") << half << 0 << true;
        // Ten characters repeated 1000 times make 10,000 bytes, far fewer than the half of the
        // file that is missing.
        QTest::newRow("wrong length on a resumed range")
            << rule(R"({"host":"dl*","request":1,"body":"0123456789","repeat":1000})") << half << 0 << true;
        QTest::newRow("empty 200 on a resumed range")
            << rule(R"({"host":"dl*","request":1,"body":""})") << half << 0 << true;
        QTest::newRow("stall with no bytes")
            << rule(R"({"host":"dl2","request":1,"hang":4})") << qint64(0) << 0 << true;
        // The clip plays at about 124,000 bytes a second, more than twice what the link brings, so
        // playback can catch up with the download. The missing half, around 300,000 bytes, needs
        // about six seconds.
        QTest::newRow("slow link, 50 KB/s") << rule(R"({"host":"dl*","rate":51200})") << half << 0 << true;
    }
    void matrix() {
        QFETCH(QByteArray, plan);
        QFETCH(qint64, present);
        QFETCH(int, code);
        QFETCH(bool, complete);
        // Has to come before Faults(), and it also empties the log, so the request count printed
        // at the end belongs to this row alone.
        m_content.Reset();
        if (!plan.isEmpty()) m_content.Faults(plan);
        m_settings->pcache = 1;

        QTemporaryDir folder;
        const QString local = folder.filePath(kIdHex + ".velo");
        {
            // The inner scope closes the file, which flushes it, before the decoder opens the same
            // path. With present 0 an empty file is still created.
            QFile f(local);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(m_server.left(int(present)));
        }
        CourseRow item;
        item.id = QByteArray::fromHex(kIdHex.toLatin1());
        item.size[0] = m_server.size();
        // Mask 3 allows two host pairs. The plans that name dl2 alone depend on this together with
        // the fixed shuffle below, so change them together.
        item.cdn[0] = 3;
        item.folder = folder.path();

        MediaHarness h;
        // Must be set before Play(). A constant 0 puts pair 1 (dl2, dl3) ahead of pair 0 (dl0,
        // dl1), and the requests alternate between the pairs: dl2, dl0, dl3, dl1. With a real
        // shuffle a fault on dl2 might miss the first request.
        h.decoder->downloader()->SetRandom([] { return 0u; }); // pairs [1, 0]
        h.decoder->SetCourse(folder.path(), m_content.RemoteBase());
        h.Play(item);
        // The play is over when it fails, or when the file is complete and a second played.
        const bool over = QTest::qWaitFor(
            [&] {
                // A play that is no longer pending ends the wait as well. The size test is "at
                // least", so a file that grew too long also stops the wait and is then caught by
                // the prefix check.
                return !h.errors.isEmpty() || h.decoder->PendingPlays() == 0 ||
                       (QFileInfo(local).size() >= m_server.size() && h.LastSecond() >= 1);
            },
            60000);
        const int played = h.LastSecond();
        h.StopAndWait();
        // Runs the event loop a little longer so that errors still queued when the play stopped
        // are delivered before the list is read.
        QTest::qWait(50);

        // The first error is the one that counts. In a row expecting 0, any error at all fails the
        // row.
        const int shown = h.errors.isEmpty() ? 0 : h.errors[0].code;
        QString overlay = "-";
        if (shown) {
            ErrorOverlay e;
            e.Show(h.errors[0].code, h.errors[0].detail, h.errors[0].text);
            overlay = e.message()->text();
        }
        const QByteArray disk = ReadAll(local);
        const bool identical = disk == m_server;
        const bool prefix = disk.size() <= m_server.size() && m_server.startsWith(disk);
        const QString bytes = QString("%1 / %2 %3")
                                  .arg(disk.size())
                                  .arg(m_server.size())
                                  .arg(identical ? "identical"
                                       : prefix  ? "prefix"
                                                 : "WRONG BYTES");
        // Worked out before the checks below because those leave the function at the first
        // failure, and the MATRIX line has to be printed for failing rows too. Playback of a
        // second is demanded just where no error is expected.
        const bool pass =
            over && shown == code && prefix && identical == complete && (code != 0 || played >= 1);
        qInfo().noquote() << QString("MATRIX|%1|%2|%3|%4|%5|%6|%7")
                                 .arg(QTest::currentDataTag())
                                 .arg(shown ? QString::number(shown) : "none")
                                 .arg(overlay)
                                 .arg(played >= 1 ? QString("played to %1 s").arg(played) : "did not start")
                                 .arg(bytes)
                                 .arg(pass ? "pass" : "FAIL")
                                 .arg(m_content.Log().size());

        QVERIFY(over);
        QCOMPARE(shown, code);
        QVERIFY2(prefix, qPrintable(bytes));
        QCOMPARE(identical, complete);
        if (code == 0) QVERIFY(played >= 1);
    }

    // Retry after bad answers. While the server answers with something other than the
    // asked bytes the file stays the clean prefix it was, no error ends the play, and the
    // loading text says why nothing comes (the retry message, naming the host). Played
    // again (what "Retry" does) once the server answers properly, the first request asks
    // from the file's clean length and the file completes byte-identical.
    void retryAfterBadAnswers_data() {
        // These rules have no "request", so bad answers continue until the test resets the server.
        // That separates these rows from the matrix, where a later request recovers by itself.
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<qint64>("present");
        const qint64 half = m_server.size() / 2;
        QTest::newRow("captive portal from the first byte")
            << QByteArray(R"({"rules":[{"host":"dl*","portal":true}]})") << qint64(0);
        QTest::newRow("captive portal on a resumed range")
            << QByteArray(R"({"rules":[{"host":"dl*","portal":true}]})") << half;
        QTest::newRow("whole file on a resumed range")
            << QByteArray(R"({"rules":[{"host":"dl*","whole":true}]})") << half;
        QTest::newRow("whole file chunked on a resumed range")
            << QByteArray(R"({"rules":[{"host":"dl*","whole":true,"chunked":true}]})") << half;
    }
    void retryAfterBadAnswers() {
        QFETCH(QByteArray, plan);
        QFETCH(qint64, present);
        m_content.Reset();
        m_content.Faults(plan);
        m_settings->pcache = 1;
        QTemporaryDir folder;
        const QString local = folder.filePath(kIdHex + ".velo");
        {
            QFile f(local);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(m_server.left(int(present)));
        }
        CourseRow item;
        item.id = QByteArray::fromHex(kIdHex.toLatin1());
        item.size[0] = m_server.size();
        // Mask 1 leaves a single host pair, so there is no other pair to escape to and no shuffle
        // to fix.
        item.cdn[0] = 1;
        item.folder = folder.path();
        MediaHarness h;
        h.decoder->SetCourse(folder.path(), m_content.RemoteBase());
        h.Play(item);
        // The searched text stops after "dl", so a message naming any of the numbered hosts
        // matches.
        auto told = [&] {
            for (const auto& l : h.loading)
                if (l.second.contains("while downloading from https://dl")) return true;
            return false;
        };
        // Ten failed requests on one pair, with the pauses between them.
        const bool said = QTest::qWaitFor([&] { return told() || !h.errors.isEmpty(); }, 15000);
        h.StopAndWait();
        const QByteArray kept = ReadAll(local);
        // value(0) gives a default error for an empty list, so building the message is harmless
        // when there is no error; errors[0] would not be.
        QVERIFY2(h.errors.isEmpty(), qPrintable(QString::number(h.errors.value(0).code)));
        QVERIFY(said);
        // Stricter than a prefix check: the bad answers may neither add bytes nor cost any that
        // were there.
        QVERIFY(kept == m_server.left(int(present)));

        // Clears the log as well as the rules, which makes entry 0 below the first request of the
        // retry.
        m_content.Reset();
        h.Clear();
        h.Play(item);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !h.errors.isEmpty() ||
                       (QFileInfo(local).size() >= m_server.size() && h.LastSecond() >= 1);
            },
            30000));
        h.StopAndWait();
        QVERIFY2(h.errors.isEmpty(), qPrintable(QString::number(h.errors.value(0).code)));
        QVERIFY(ReadAll(local) == m_server);
        // The expected start comes from ContentOverlap::From() and not from the bare length, so
        // the check follows the same overlap rule as the rest of the program.
        QCOMPARE(m_content.Log().value(0).query.queryItemValue("bytes"),
                 QString::number(ContentOverlap::From(present)));
    }

    // The course folder's volume fills up while the file streams: the play ends with
    // "File Write", the file is a prefix of the server's, and once there is room again
    // the same item resumes to a byte-identical file.
    void volumeFillsWhileStreaming() {
        QTemporaryDir small;
        // One megabyte has room for the whole clip of about 600 KB, so the download fails only
        // once the filler has taken the rest and can finish after the filler is gone.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tarsilo-faults", small.path()}) != 0)
            QSKIP("cannot mount a tmpfs here");
        m_content.Reset();
        // At 102,400 bytes a second the clip takes about six seconds. The wait below ends after
        // roughly the first 60,000 bytes, which leaves several seconds to fill the volume.
        m_content.Faults(R"({"rules":[{"host":"dl*","rate":102400}]})");
        const QString local = small.filePath(kIdHex + ".velo");
        CourseRow item;
        item.id = QByteArray::fromHex(kIdHex.toLatin1());
        item.size[0] = m_server.size();
        item.cdn[0] = 1;
        item.folder = small.path();
        MediaHarness h;
        h.decoder->SetCourse(small.path(), m_content.RemoteBase());
        h.Play(item);
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(local).size() > 60000; }, 20000));
        // Something else takes every free byte.
        QFile filler(small.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // flush() is part of the condition because QFile buffers: a write may succeed in memory,
        // and the full volume shows only when the block is pushed out.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        QVERIFY(QTest::qWaitFor([&] { return !h.errors.isEmpty(); }, 20000));
        h.StopAndWait();
        QCOMPARE(h.errors[0].code, 13);
        ErrorOverlay e;
        e.Show(h.errors[0].code, h.errors[0].detail, h.errors[0].text);
        const QByteArray disk = ReadAll(local);
        qInfo().noquote() << QString("MATRIX|volume full while streaming|13|%1|stopped|%2 / %3 %4|%5|%6")
                                 .arg(e.message()->text())
                                 .arg(disk.size())
                                 .arg(m_server.size())
                                 .arg(m_server.startsWith(disk) ? "prefix" : "WRONG BYTES")
                                 .arg(m_server.startsWith(disk) && disk.size() < m_server.size() ? "pass"
                                                                                                 : "FAIL")
                                 .arg(m_content.Log().size());
        // Strictly smaller, which proves that the full volume really stopped the download before
        // its end.
        QVERIFY(disk.size() < m_server.size());
        QVERIFY(m_server.startsWith(disk));

        // Room again: Retry resumes where the file stopped.
        QVERIFY(QFile::remove(small.filePath("filler")));
        // Also lifts the speed limit, so the remainder arrives at full speed. Clear() must follow,
        // since the old write error would end the next wait at once.
        m_content.Reset();
        h.Clear();
        h.Play(item);
        QVERIFY(QTest::qWaitFor(
            [&] { return QFileInfo(local).size() >= m_server.size() || !h.errors.isEmpty(); }, 30000));
        h.StopAndWait();
        QVERIFY(h.errors.isEmpty());
        QVERIFY(ReadAll(local) == m_server);
        // The start is derived from the length measured after the failed play, because where the
        // volume filled up differs from run to run.
        QCOMPARE(m_content.Log().value(0).query.queryItemValue("bytes"),
                 QString::number(ContentOverlap::From(disk.size())));
        // Unmounted before the temporary directory object goes out of scope, since a folder cannot
        // be removed while something is mounted on it.
        QProcess::execute("umount", {small.path()});
    }
};

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    // The overlay's sentences as an English-speaking user reads them.
    QTranslator english;
    // installTranslator() does not take ownership, so the translator is a local that lives until
    // qExec() has returned. It is loaded before the tests because the overlay text and the loading
    // text are read during them.
    Startup::LoadTranslation(english, "English");
    QCoreApplication::installTranslator(&english);
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_faults.moc"
