// The demo course that tools/demo/make-demo.sh makes: its documents hold what the demo
// promises, every file they name exists with the size they give, every media file is a
// readable .velo of the stated length, and the test publisher server hands it all out
// through the sandbox.

#include "store/BrandConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

// Checks a generated demo course first on disk and then through the server. The setup step finds
// the publisher folder from an environment variable, reads the two course ids and parses both JSON
// documents into members that the later tests only read. One test checks the mix of items, the
// next runs an external tool on the media files and compares its output with the documents, and
// the last asks the server for the same data and compares it with the local copies. If the setup
// step skips or fails, none of the tests run.
class TestDemo : public QObject {
    Q_OBJECT

    QString m_pub;
    QString m_course;
    // Both ids are kept as hex text: that form names folders and URL parts, while the course
    // request in served() sends them decoded to raw bytes.
    QByteArray m_lid;
    QByteArray m_cid;
    QJsonObject m_info;
    QJsonArray m_data;
    QNetworkAccessManager m_nam;

    QString AppUrl(const QString& path) const {
        return "https://" + QString(BrandConfig::appServerHost) + "/" + path +
               "?p=1&v=33&u=" + BrandConfig::publisherId;
    }
    // Blocks until the reply ends or 30 s pass. A reply with no HTTP answer leaves status at 0, so
    // callers compare the status as well as the body.
    QByteArray Fetch(QNetworkReply* reply, int* status) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A reply that has already finished will not emit the signal again, so waiting for it
        // would use up the whole 30 s.
        if (!reply->isFinished()) done.wait(30000);
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return reply->readAll();
    }
    // Returns the matches in document order; an unknown type gives an empty list.
    QList<QJsonObject> Items(const QString& type) const {
        QList<QJsonObject> items;
        for (const QJsonValue& v : m_data)
            if (v.toObject()["type"].toString() == type) items << v.toObject();
        return items;
    }

private Q_SLOTS:
    void initTestCase() {
        m_pub = qEnvironmentVariable("TARSILO_PUBLISHER_DIR");
        QFile env(m_pub + "/course.env");
        // A skip here skips the whole class, so a run without the demo folder doesn't count as a
        // failure.
        if (!env.open(QIODevice::ReadOnly)) QSKIP("needs the demo publisher folder (fixture demo)");
        for (const QByteArray& line : env.readAll().split('\n')) {
            if (line.startsWith("LID=")) m_lid = line.mid(4);
            if (line.startsWith("CID=")) m_cid = line.mid(4);
        }
        m_course = m_pub + "/" + m_lid + "/" + m_cid;
        QFile info(m_course + "/info.json"), data(m_course + "/data.json");
        QVERIFY(info.open(QIODevice::ReadOnly) && data.open(QIODevice::ReadOnly));
        QJsonParseError e1, e2;
        m_info = QJsonDocument::fromJson(info.readAll(), &e1).object();
        m_data = QJsonDocument::fromJson(data.readAll(), &e2).array();
        QCOMPARE(e1.error, QJsonParseError::NoError);
        QCOMPARE(e2.error, QJsonParseError::NoError);
    }

    // The course has what the demo is for.
    void contents() {
        QVERIFY(!m_info["name"].toString().isEmpty());
        QVERIFY(QFile::exists(m_pub + "/img/" + m_info["img"].toString()));
        QCOMPARE(Items("seg").size(), 2);
        QVERIFY(m_data[0].toObject()["type"].toString() != "seg"); // items before the first segment

        const QList<QJsonObject> vids = Items("vid"), auds = Items("aud"), exams = Items("exm");
        QCOMPARE(vids.size(), 3);
        QCOMPARE(auds.size(), 2);
        QCOMPARE(Items("txt").size(), 1);
        QCOMPARE(Items("dls").size(), 1);
        QCOMPARE(exams.size(), 3);
        int chapters = 0, lows = 0, longest = 0, pictured = 0;
        for (const QJsonObject& v : vids) {
            chapters += !v["items"].toArray().isEmpty();
            // The second size belongs to the "L" file that mediaFiles() looks for; zero means the
            // video has none.
            lows += v["size"].toArray()[1].toInt() != 0;
            longest = qMax(longest, v["time"].toInt());
        }
        for (const QJsonObject& a : auds)
            pictured += a.contains("img");
        QCOMPARE(chapters, 1);
        QCOMPARE(lows, 1);
        // Times are in milliseconds, so 360000 asks for at least one video of six minutes.
        QVERIFY2(longest >= 360000, QByteArray::number(longest));
        QCOMPARE(pictured, 1);

        int prerequisite = 0, timed = 0, online = 0;
        for (const QJsonObject& x : exams) {
            const QJsonObject e = x["exam"].toObject();
            // Counts an exam only when all three fields are non-zero in that same exam; spread
            // over several exams they add nothing.
            prerequisite += e["preq"].toInt() && e["mark"].toInt() && e["wait"].toInt();
            timed += e["time"].toInt() > 0;
            online += e["online"].toInt() != 0;
            for (const QJsonValue& q : x["items"].toArray()) {
                QVERIFY(
                    QRegularExpression("^[0-9a-f]{24}$").match(q.toObject()["_id"].toString()).hasMatch());
                QVERIFY(!q.toObject()["opts"].toArray().isEmpty());
            }
        }
        QCOMPARE(prerequisite, 1);
        QVERIFY(timed >= 1);
        QCOMPARE(online, 1);

        // Pictures of the text page: (name, number) pairs, and the page shows them.
        const QJsonObject text = Items("txt")[0];
        const QJsonArray imgs = text["imgs"].toArray();
        QVERIFY(imgs.size() >= 2);
        // Steps by two because names sit at even indexes: with four entries, i is 0 and then 2.
        for (int i = 0; i < imgs.size(); i += 2) {
            QVERIFY(QFile::exists(m_pub + "/img/" + imgs[i].toString()));
            QVERIFY(text["text"].toString().contains("/img/" + imgs[i].toString()));
        }
    }

    // Every listed item is well formed, and every media file matches its size and length.
    void mediaFiles() {
        for (const QJsonValue& v : m_data) {
            const QJsonObject item = v.toObject();
            // Stands before the segment check, so segments need a non-zero state too.
            QVERIFY(item["stat"].toInt() != 0);
            const QString type = item["type"].toString();
            if (type == "seg") continue;
            const QString id = item["_id"].toString();
            QVERIFY2(QRegularExpression("^[0-9a-f]{24}$").match(id).hasMatch(), qPrintable(id));
            if (type != "vid" && type != "aud") continue;
            const QJsonArray size = item["size"].toArray(), cdn = item["cdn"].toArray();
            QCOMPARE(size.size(), 2);
            QCOMPARE(cdn.size(), 2);
            // Pass 0 pairs id.velo with size[0], pass 1 pairs idL.velo with size[1].
            for (int low = 0; low < 2; ++low) {
                const QString file = m_course + "/" + id + (low ? "L" : "") + ".velo";
                // A zero size is a promise that there is no file, so a leftover one fails the
                // test.
                if (low && size[1].toInt() == 0) {
                    QVERIFY(!QFile::exists(file));
                    continue;
                }
                // Read as a double because toInt() gives 0 for a number beyond the int range.
                QCOMPARE(QFileInfo(file).size(), qint64(size[low].toDouble()));
                QProcess velo;
                velo.start(VELO_EXE, {"info", file});
                QVERIFY(velo.waitForFinished(30000));
                QCOMPARE(velo.exitCode(), 0);
                const QString out = velo.readAllStandardOutput();
                const auto m = QRegularExpression("duration\\s+(\\d+) s").match(out);
                QVERIFY2(m.hasMatch(), qPrintable(out));
                // The tool prints whole seconds, so the milliseconds are rounded to the nearest:
                // 359600 gives 360, 359499 gives 359.
                QCOMPARE(m.captured(1).toInt(), (item["time"].toInt() + 500) / 1000);
                // Works both ways: a video must report a video track and an audio item must not.
                QCOMPARE(out.contains("video track"), type == "vid");
            }
        }
    }

    // The server answers the course, its pictures and the tail of every media file.
    void served() {
        QNetworkRequest req{QUrl(AppUrl(QString()))};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        const QByteArray body = QByteArray("\x0b\x01", 2) + QByteArray(16, 'd') + QByteArray::fromHex(m_lid) +
                                QByteArray::fromHex(m_cid) + QByteArray(8, 0);
        int status = 0;
        const QJsonObject answer = QJsonDocument::fromJson(Fetch(m_nam.post(req, body), &status)).object();
        QCOMPARE(status, 200);
        // Parsed values are compared, so spacing and key order may differ, but the order of items
        // may not.
        QCOMPARE(answer["crs"].toObject()["data"].toArray(), m_data);
        QCOMPARE(answer["crs"].toObject()["info"].toObject(), m_info);

        for (const QString& name : QDir(m_pub + "/img").entryList(QDir::Files)) {
            QFile f(m_pub + "/img/" + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(Fetch(m_nam.get(QNetworkRequest(QUrl(AppUrl("img/" + name)))), &status), f.readAll());
            QCOMPARE(status, 200);
        }
        for (const QString& name : QDir(m_course).entryList({"*.velo"}, QDir::Files)) {
            QFile f(m_course + "/" + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Asks for the last 4096 bytes only: a file of 10000 bytes is asked from 5904. A
            // shorter file gives a negative offset, and the seek below fails the test.
            const qint64 from = f.size() - 4096;
            QVERIFY(f.seek(from));
            const QString url =
                QString("https://dl1.%1/%2/%3/%4/%5?r=0&f=3&v=33&bytes=%6")
                    .arg(BrandConfig::contentDomain, m_lid, BrandConfig::accessSegment, m_cid, name)
                    .arg(from);
            // The seek above left the local file at the same offset, so both sides hold the same
            // tail.
            QCOMPARE(Fetch(m_nam.get(QNetworkRequest(QUrl(url))), &status), f.read(4096));
            QCOMPARE(status, 200);
        }
    }
};

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
