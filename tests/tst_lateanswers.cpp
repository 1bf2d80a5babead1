// Course answers that come after the user has moved on, through the real main
// window under X against the test publisher server in the network sandbox,
// with courses this test writes into the server's publisher folder. A course
// picture held back by the server until another course is open is stored for
// its own course and shows at that course's next opening, never over the
// other; the description of a course removed from the library while its
// request ran writes nothing (no user record, no folder, no pictures); the
// first opening of a just-added course meets its description request, a
// library reload or a click on the header in any order and shows no other
// page on its way.
#include "TestMain.h"
#include "UserClick.h"

#include "app/MainWindow.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/LibraryRow.h"
#include "course/SidePanel.h"
#include "net/UserRecords.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/PosterView.h"
#include "view/PlaybackArea.h"
#include "widgets/IconButton.h"
#include "widgets/PanelPage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestServer.h"

namespace {
using TestServer::Control;
const QByteArray kLid = QByteArray::fromHex("1a7e00d0c0ffee00000000a1");
const QByteArray kPictured = QByteArray::fromHex("1a7e00d0c0ffee00000000c1");
const QByteArray kPlain = QByteArray::fromHex("1a7e00d0c0ffee00000000c2");
const QByteArray kGoneLid = QByteArray::fromHex("1a7e00d0c0ffee00000000a2");
const QByteArray kGone = QByteArray::fromHex("1a7e00d0c0ffee00000000c3");
const QString kCover = QStringLiteral("late-cover-c1.png");
const QString kGoneCover = QStringLiteral("late-cover-c3.png");

QString PublisherDir() {
    return qEnvironmentVariable("TARSILO_PUBLISHER_DIR");
}

bool WriteJson(const QString& path, const QJsonDocument& doc) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(doc.toJson()) > 0;
}

// A course on the server: its name, its picture (none when empty) and one text page.
bool WriteCourse(const QByteArray& lid, const QByteArray& cid, const QString& name, const QString& img) {
    const QString dir = PublisherDir() + "/" + lid.toHex() + "/" + cid.toHex();
    QJsonObject info{{"name", name}, {"desc", "<p>About it.</p>"}};
    if (!img.isEmpty()) info.insert("img", img);
    const QJsonArray data{QJsonObject{{"_id", QString(cid.toHex().left(20)) + "0b01"},
                                      {"type", "txt"},
                                      {"stat", 1},
                                      {"name", name + " page"},
                                      {"text", "<p>Text.</p>"}}};
    return WriteJson(dir + "/info.json", QJsonDocument(info)) &&
           WriteJson(dir + "/data.json", QJsonDocument(data));
}

bool WritePicture(const QString& name) {
    QDir().mkpath(PublisherDir() + "/img");
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    return picture.save(PublisherDir() + "/img/" + name, "PNG");
}

// A library row; described rows carry a name, so the library asks nothing for them.
bool StoreRow(const QByteArray& lid, const QByteArray& cid, const QString& path, const QByteArray& info) {
    QSqlQuery q;
    q.prepare("REPLACE INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(info);
    q.addBindValue(path);
    q.addBindValue(QDateTime::currentMSecsSinceEpoch());
    return q.exec();
}

// Notes every page of the side panel but the library and the course page
// that shows while a course opens.
class PageWatch : public QObject {
public:
    explicit PageWatch(MainWindow* win) : m_win(win) { qApp->installEventFilter(this); }
    ~PageWatch() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show || !m_win->courseOpen()) return false;
        SidePanel* side = m_win->sidePanel();
        if (watched == side->downloads() || (watched == side->settings() && side->settings()))
            shown << watched->metaObject()->className();
        return false;
    }

private:
    MainWindow* m_win;
};

// A click that waits in the native window's event queue until the event
// loop next runs, at the centre of target: the window picks the widget under
// that point only then.
void QueueClick(QWidget* target) {
    QWindow* handle = target->window()->windowHandle();
    const QPointF local = target->mapTo(target->window(), target->rect().center());
    const QPointF global = target->mapToGlobal(target->rect().center());
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonPress, local, local, global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonRelease, local, local, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

int Count(const QString& sql) {
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

class TestLateAnswers : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Settings m_settings;

    static LibraryRow* CourseRowOf(MainWindow& win, const QByteArray& cid) {
        for (LibraryRow* row : win.sidePanel()->library()->findChildren<LibraryRow*>())
            if (row->cid() == cid && row->isVisible()) return row;
        return nullptr;
    }
    // Opens a course with a click on its library row.
    static void Open(MainWindow& win, const QByteArray& cid) {
        QTRY_VERIFY(CourseRowOf(win, cid));
        USER_CLICK(CourseRowOf(win, cid)->nameLabel());
        QTRY_VERIFY_WITH_TIMEOUT(win.courseOpen() && win.sidePanel()->coursePage()->isVisible(), 20000);
    }
    static void BackToLibrary(MainWindow& win) {
        USER_CLICK(win.sidePanel()->coursePage()->backButton());
        QTRY_VERIFY(win.sidePanel()->library()->isVisible());
        QVERIFY(!win.courseOpen());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(WriteCourse(kLid, kPictured, "Pictured", kCover));
        QVERIFY(WriteCourse(kLid, kPlain, "Plain", QString()));
        QVERIFY(WriteCourse(kGoneLid, kGone, "Gone", kGoneCover));
        QVERIFY(WritePicture(kCover));
        QVERIFY(WritePicture(kGoneCover));
        QVERIFY(Database::Open(m_dir.filePath("data")));
        Settings::setInstance(&m_settings);
        m_settings.SetLanguage("English");
        m_settings.ltr = true;
        QVERIFY(Control("/reset"));
    }
    void cleanupTestCase() {
        Settings::setInstance(nullptr);
        QDir(PublisherDir() + "/" + kLid.toHex()).removeRecursively();
        QDir(PublisherDir() + "/" + kGoneLid.toHex()).removeRecursively();
        QFile::remove(PublisherDir() + "/img/" + kCover);
        QFile::remove(PublisherDir() + "/img/" + kGoneCover);
    }

    // The library asks for the description of a just-added course; the user
    // removes the course before the answer comes.
    void descriptionOfRemovedCourse() {
        const QString folder = m_dir.filePath("gone");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(StoreRow(kGoneLid, kGone, folder, "{}"));
        QVERIFY(Control("/faults", R"({"rules":[{"host":"app","kind":11,"hang":3}]})"));
        MainWindow win;
        int answered = 0;
        QObject scope; // ends the connection before answered goes
        connect(win.network(), &QNetworkAccessManager::finished, &scope, [&answered](QNetworkReply* r) {
            if (r->operation() == QNetworkAccessManager::PostOperation) ++answered;
        });
        win.resize(1000, 650);
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QTRY_VERIFY(CourseRowOf(win, kGone));
        QVERIFY(!CourseRowOf(win, kGone)->described());
        CourseRowOf(win, kGone)->DeleteCourse(); // as after the menu's confirmation
        QTRY_VERIFY(!CourseRowOf(win, kGone));
        QTRY_VERIFY_WITH_TIMEOUT(answered == 1, 15000);
        QCoreApplication::processEvents();
        QCOMPARE(Count("SELECT count(*) FROM courses"), 0);
        QCOMPARE(
            Count(QString("SELECT count(*) FROM configs WHERE key = '%1'").arg(UserRecords::Key(kGoneLid))),
            0);
        QVERIFY(!QDir(folder + "/data").exists());
        QVERIFY(!CourseRowOf(win, kGone));
        QVERIFY(Control("/reset"));
    }

    // A just-added course (no name yet): the library asks for its
    // description as it shows, and the user opens the course at once. The
    // rows name the order: which answer comes first, and what else happens
    // while the course opens.
    void firstOpeningOfAddedCourse_data() {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<QString>("meanwhile");
        // The app server's requests in order: 1 the description, 2 the
        // version check, 3 the opening; "hang" holds an answer (seconds),
        // "rate" paces its body (the headers come at once).
        const QByteArray openSlow = R"({"rules":[{"host":"app","request":[3],"hang":2.5}]})";
        const QByteArray describeSlow = R"({"rules":[{"host":"app","request":[1],"hang":1.5}]})";
        const QByteArray both =
            R"({"rules":[{"host":"app","request":[1],"hang":1},{"host":"app","request":[3],"hang":2.5}]})";
        const QByteArray paced =
            R"({"rules":[{"host":"app","request":[1],"hang":1},{"host":"app","request":[3],"rate":100}]})";
        QTest::newRow("description answered during the opening") << both << "";
        QTest::newRow("description answered while the opening's answer is read") << paced << "";
        QTest::newRow("click during the description's reload") << describeSlow << "click in reload";
        QTest::newRow("library reloads during the opening") << openSlow << "reload";
        QTest::newRow("header buttons clicked during the opening") << openSlow << "header";
        QTest::newRow("settings page made, then the opening") << openSlow << "settings first";
    }
    void firstOpeningOfAddedCourse() {
        QFETCH(QByteArray, faults);
        QFETCH(QString, meanwhile);
        QVERIFY(WriteCourse(kLid, kPlain, "Plain", QString()));
        const QString folder = m_dir.filePath("added");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(StoreRow(kLid, kPlain, folder, "{}"));
        QVERIFY(Control("/faults", faults));
        MainWindow win;
        win.resize(1000, 650);
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        LibraryPage* library = win.sidePanel()->library();
        QTRY_VERIFY(CourseRowOf(win, kPlain));
        QVERIFY(!CourseRowOf(win, kPlain)->described());
        if (meanwhile == "settings first") {
            USER_CLICK(library->settingsButton());
            QTRY_VERIFY(win.sidePanel()->settings() && win.sidePanel()->settings()->isVisible());
            USER_CLICK(win.sidePanel()->settings()->backButton());
            QTRY_VERIFY(CourseRowOf(win, kPlain));
        }
        PageWatch watch(&win);
        if (meanwhile == "click in reload") {
            // The description's answer reloads the library, whose event
            // processing meets the click waiting in the queue.
            bool queued = false;
            QObject scope; // ends the connection with this block, before queued goes
            connect(win.network(), &QNetworkAccessManager::finished, &scope, [&](QNetworkReply* r) {
                if (queued || r->operation() != QNetworkAccessManager::PostOperation) return;
                queued = true;
                QueueClick(CourseRowOf(win, kPlain)->nameLabel());
            });
            QTRY_VERIFY_WITH_TIMEOUT(queued, 10000);
            QTRY_VERIFY(win.courseOpen());
        } else {
            USER_CLICK(CourseRowOf(win, kPlain)->nameLabel());
            QVERIFY(win.courseOpen());
        }
        if (meanwhile == "reload") {
            Q_EMIT library->Changed(); // as a course added meanwhile
            QVERIFY(!win.sidePanel()->coursePage()->isVisible());
        } else if (meanwhile == "header") {
            for (QWidget* button : {static_cast<QWidget*>(library->downloadsButton()),
                                    static_cast<QWidget*>(library->settingsButton())}) {
                if (!button->isVisible()) continue;
                QTest::mouseClick(win.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  button->mapTo(&win, button->rect().center()));
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(win.sidePanel()->coursePage()->isVisible(), 20000);
        QVERIFY(!library->isVisible());
        QVERIFY(!win.sidePanel()->downloads()->isVisible());
        QVERIFY(!win.sidePanel()->settings() || !win.sidePanel()->settings()->isVisible());
        QCOMPARE(watch.shown, QStringList());
        QVERIFY(win.sidePanel()->isEnabled());
        QVERIFY(Control("/reset"));
        QVERIFY(QSqlQuery().exec("DELETE FROM courses"));
    }

    // The picture of the first course is held back until the second is open.
    void latePictureOfAnotherCourse() {
        const QString first = m_dir.filePath("pictured");
        const QString second = m_dir.filePath("plain");
        QVERIFY(StoreRow(kLid, kPictured, first, R"({"name":"Pictured"})"));
        QVERIFY(StoreRow(kLid, kPlain, second, R"({"name":"Plain"})"));
        QVERIFY(
            Control("/faults",
                    QString(R"({"rules":[{"host":"app","path":"/img/%1","hang":4}]})").arg(kCover).toUtf8()));
        MainWindow win;
        win.resize(1000, 650);
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        PosterView* poster = win.playbackArea()->image();

        Open(win, kPictured);
        QVERIFY(!QFile::exists(first + "/data/" + kCover));
        BackToLibrary(win);
        Open(win, kPlain);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(first + "/data/" + kCover), 15000);
        QCoreApplication::processEvents();
        QVERIFY(poster->Poster().isNull()); // the open course has no picture
        QVERIFY(!QFile::exists(second + "/data/" + kCover));

        // Its own course shows it at the next opening.
        QVERIFY(Control("/reset"));
        BackToLibrary(win);
        Open(win, kPictured);
        QTRY_VERIFY(!poster->Poster().isNull());
    }
};

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName("Tarsilo");
    TestLateAnswers test;
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_lateanswers.moc"
