// Exams and text pages through the real main window, under X, against the
// test publisher server in the network sandbox with the demo course, driven
// by clicks at visible positions: the prerequisite exam gates the second
// segment (error 5 and its "Go to Exam"), taking and passing it opens the
// gated video, the report reaches the server, the online exam's start check
// answers "x-wait" 120 with the countdown, a running exam refuses other rows
// and the window's close, and the text page fits its pictures at two widths.
// Pictures go to <build>/screens/exam-*.png.
#include "TestMain.h"
#include "widgets/BusyButton.h"
#include "view/ErrorOverlay.h"
#include "app/Startup.h"
#include "widgets/StyleSheet.h"
#include "widgets/MessageDialog.h"
#include "app/MainWindow.h"
#include "widgets/IconButton.h"
#include "model/CourseModel.h"
#include "course/FittedPicture.h"
#include "course/ExamOverlay.h"
#include "course/TextOverlay.h"
#include "course/CoursePage.h"
#include "course/AddCourseForm.h"
#include "course/ContentRow.h"
#include "course/ExamRow.h"
#include "course/QuestionView.h"
#include "course/SegmentHead.h"
#include "course/SegmentView.h"
#include "course/LibraryPage.h"
#include "course/SidePanel.h"
#include "course/TextRow.h"
#include "media/Decoder.h"
#include "net/UploadQueue.h"
#include "net/UserRecords.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/HeadBar.h"
#include "view/PlaybackArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextImageFormat>
#include <QTranslator>

#include "TestServer.h"

namespace {
using TestServer::CourseEnv;
using TestServer::Posted;
const QByteArray kGateExam = QByteArray::fromHex("64d1d0a0c0ffee0000000401");
const QByteArray kTimedExam = QByteArray::fromHex("64d1d0a0c0ffee0000000402");
const QByteArray kOnlineExam = QByteArray::fromHex("64d1d0a0c0ffee0000000403");
const QByteArray kLongVideo = QByteArray::fromHex("64d1d0a0c0ffee0000000103");
const QByteArray kTextPage = QByteArray::fromHex("64d1d0a0c0ffee0000000301");

// A library of its own in the shared demo publisher: the course's documents and
// media under a new library id, so this test's passes and waits touch no other test.
bool MakeLibrary(const QString& pub, const QString& lid, const QString& cid, const QString& demoLid) {
    QDir root(pub);
    if (!root.mkpath(lid + "/" + cid)) return false;
    const QDir from(pub + "/" + demoLid + "/" + cid);
    const QString to = pub + "/" + lid + "/" + cid + "/";
    for (const QString& name : from.entryList(QDir::Files)) {
        if (name.endsWith(".velo")) {
            if (!QFile::link(from.filePath(name), to + name)) return false;
        } else if (!QFile::copy(from.filePath(name), to + name)) {
            return false;
        }
    }
    QFile user(pub + "/" + lid + "/user.json");
    return user.open(QIODevice::WriteOnly) && user.write("{\"exams\": []}") > 0;
}

// Posts a fault plan to the server's control endpoint.
bool PostFaults(const QByteArray& plan) {
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(qEnvironmentVariable("TARSILO_SERVER_CONTROL") + "/faults"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = net.post(request, plan);
    QSignalSpy done(reply, &QNetworkReply::finished);
    const bool ok = done.wait(5000) && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

// Clicks the middle of w through the window, after checking that the point
// shows w (or a child of it) and that w has a size.
void ClickAt(QWidget* window, QWidget* w) {
    QVERIFY2(w && w->isVisible(), w ? qPrintable(w->objectName()) : "none");
    QVERIFY(!w->size().isEmpty());
    // Scrolling and layout settle through the event loop: give them a moment.
    QPoint inWindow;
    QWidget* hit = nullptr;
    for (int i = 0; i < 50; ++i) {
        inWindow = w->mapTo(window, w->rect().center());
        hit = QApplication::widgetAt(window->mapToGlobal(inWindow));
        if (hit && (hit == w || w->isAncestorOf(hit))) break;
        QTest::qWait(50);
    }
    QVERIFY2(
        hit && (hit == w || w->isAncestorOf(hit)),
        qPrintable(QStringLiteral("%1 is covered by %2")
                       .arg(w->metaObject()->className(), hit ? hit->metaObject()->className() : "nothing")));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, inWindow));
}

template <class T> T* Row(CoursePage* page, const QByteArray& id) {
    for (ContentRow* row : page->rows())
        if (row->id() == id) return qobject_cast<T*>(row);
    return nullptr;
}

// Brings a row of the course page into view (opening its segment) and clicks it.
void OpenRow(MainWindow* win, ContentRow* row) {
    QVERIFY(row);
    if (SegmentView* s = row->segment()) {
        if (!s->expanded()) {
            win->sidePanel()->coursePage()->scrollArea()->ensureWidgetVisible(s->head());
            QTest::qWait(20);
            ClickAt(win, s->head());
            QTRY_VERIFY(s->expanded());
        }
    }
    QTRY_VERIFY(row->isVisible() && row->height() > 0);
    win->sidePanel()->coursePage()->scrollArea()->ensureWidgetVisible(row);
    QTest::qWait(20);
    ClickAt(win, row);
}

// Picks option k of a question: scrolled into view, then clicked.
void Choose(MainWindow* win, ExamOverlay* exam, QuestionView* q, int k) {
    QAbstractButton* radio = q->buttons()->button(k);
    QVERIFY(radio);
    exam->ensureWidgetVisible(radio, 10, 90); // clear of the side-panel toggle
    QTest::qWait(20);
    ClickAt(win, radio);
    QTRY_COMPARE(q->chosen(), k);
}

void ClickButton(MainWindow* win, QScrollArea* area, QWidget* button) {
    area->ensureWidgetVisible(button, 10, 90);
    QTest::qWait(20);
    ClickAt(win, button);
}

MessageDialog* OpenDialog(QWidget* win) {
    for (MessageDialog* d : win->findChildren<MessageDialog*>())
        if (d->isVisible()) return d;
    return nullptr;
}

// Every corner of w (2 px in) shows w or a child of it: nothing covers any of it.
void FullyShown(QWidget* window, QWidget* w) {
    QVERIFY(w && w->isVisible() && !w->size().isEmpty());
    const QRect r = w->rect().adjusted(2, 2, -2, -2);
    for (const QPoint& p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        QWidget* hit = QApplication::widgetAt(window->mapToGlobal(w->mapTo(window, p)));
        QVERIFY2(hit && (hit == w || w->isAncestorOf(hit)),
                 qPrintable(QStringLiteral("%1 at (%2, %3) is covered by %4")
                                .arg(w->metaObject()->className())
                                .arg(p.x())
                                .arg(p.y())
                                .arg(hit ? hit->metaObject()->className() : "nothing")));
    }
}

// The part of a page where its content shows keeps clear of the head bar and
// of the side-panel toggle.
void ClearOfControls(PlaybackArea* area, QAbstractScrollArea* page) {
    const QRect shown(page->viewport()->mapTo(area, QPoint()), page->viewport()->size());
    QVERIFY(!shown.isEmpty());
    QVERIFY2(!shown.intersects(area->head()->geometry()), "the page runs under the head bar");
    QVERIFY2(!shown.intersects(area->toggle()->geometry()), "the page runs under the side-panel toggle");
}

void Save(QWidget* w, const QString& name) {
    const QString shots = QStringLiteral(TARSILO_BINARY_DIR "/screens");
    QDir().mkpath(shots);
    QVERIFY(w->grab().save(shots + "/" + name));
}
} // namespace

class TestExamWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings; // read from the database, so made after it opens
    QString m_pub;
    QString m_lidHex;
    QByteArray m_lid;
    QByteArray m_cid;

private Q_SLOTS:
    void initTestCase() {
        const auto env = CourseEnv();
        QVERIFY2(env.contains("LID") && env.contains("CID"), "the demo course is missing");
        m_pub = qEnvironmentVariable("TARSILO_PUBLISHER_DIR");
        m_lidHex = QStringLiteral("e7a0%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000000000000LL,
                                                20, 10, QLatin1Char('0'));
        QVERIFY(MakeLibrary(m_pub, m_lidHex, env["CID"], env["LID"]));
        m_lid = QByteArray::fromHex(m_lidHex.toLatin1());
        m_cid = QByteArray::fromHex(env["CID"].toLatin1());
        QVERIFY(Database::Open(m_dir.filePath("data")));
        QCOMPARE(AddCourseForm::Store(m_lid, m_cid, m_dir.filePath("course")), AddCourseForm::Ok);
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        m_settings->SetLanguage("English");
        m_settings->ltr = true;
    }
    void cleanupTestCase() {
        if (!m_lidHex.isEmpty()) QDir(m_pub + "/" + m_lidHex).removeRecursively();
    }

    void examsAndPages();
    void farsiTextPage();
    void nothingCovered_data();
    void nothingCovered();
    void lateAnswers();
    void queuedPassSurvivesRefresh();
    void watchRecordSurvivesCrash();
};

void TestExamWindow::examsAndPages() {
    MainWindow win;
    win.resize(1100, 720);
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    CoursePage* page = win.sidePanel()->coursePage();
    ExamOverlay* exam = win.playbackArea()->exam();
    ErrorOverlay* error = win.playbackArea()->error();

    win.Course(m_lid, m_cid);
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && !page->rows().isEmpty(), 20000);
    auto* gate = Row<ExamRow>(page, kGateExam);
    auto* video = Row<ContentRow>(page, kLongVideo);
    QVERIFY(gate && video);
    QCOMPARE(video->gate(), gate);
    QVERIFY(!gate->passed());
    // The course's pictures arrive after the page is shown.
    for (const char* name : {"question1.png", "question2.png", "text1.png", "text2.png", "wide1.png"})
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir.filePath("course/data/") + name), 10000);

    // The gated video: error 5 and its way to the exam.
    OpenRow(&win, video);
    QTRY_VERIFY(error->isVisible());
    QVERIFY(!video->selected());
    QVERIFY(error->examButton()->isVisible());
    QCOMPARE(error->examButton()->text(), QStringLiteral("Go to Exam"));
    ClickAt(&win, error->examButton());
    QTRY_VERIFY(exam->isVisible());
    QCOMPARE(exam->exam(), gate);
    QVERIFY(gate->selected());
    QVERIFY(exam->title()->text().contains("First check"));
    QCOMPARE(exam->questions().size(), 4);

    // Take it: every right option, by clicks; the pass opens the video.
    ClickButton(&win, exam, exam->startButton());
    QTRY_VERIFY(gate->running());
    QVERIFY(exam->questionBox()->isVisible());
    QVERIFY(exam->clock()->isHidden()); // untimed
    for (QuestionView* q : exam->questions())
        Choose(&win, exam, q, 0);
    // The question with a picture shows it in its proportions.
    QuestionView* pictured = exam->questions()[1];
    QVERIFY(pictured->image() && pictured->image()->pixmap(Qt::ReturnByValue).width() == 320);
    exam->ensureWidgetVisible(pictured, 10, 10);
    QTest::qWait(50);
    Save(&win, "exam-running.png");

    // While it runs: no other row, no closing.
    OpenRow(&win, Row<ContentRow>(page, kTextPage));
    MessageDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = OpenDialog(&win)) != nullptr);
    QVERIFY(qobject_cast<QLabel*>(dialog->body())->text().contains("The exam is not over."));
    QVERIFY(exam->isVisible());
    QPushButton* close = dialog->findChild<QPushButton*>();
    QVERIFY(close);
    ClickAt(&win, close);
    QTRY_VERIFY(!OpenDialog(&win));
    QVERIFY(!win.close());
    QTRY_VERIFY(OpenDialog(&win));
    QVERIFY(win.isVisible());
    OpenDialog(&win)->findChild<QPushButton*>()->click();
    QTRY_VERIFY(!OpenDialog(&win));
    // The window's close button, clicked: the notice that comes up has the
    // keyboard at once (keys go where the platform sends them, to the focus
    // window). Tab stays on its one button; Return, Escape and Space close it.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) {
        win.playbackArea()->Activity(true);
        ClickAt(&win, win.playbackArea()->head()->closeButton());
        QTRY_VERIFY(OpenDialog(&win));
        MessageDialog* notice = OpenDialog(&win);
        QPushButton* button = notice->findChild<QPushButton*>();
        QTRY_COMPARE(QGuiApplication::focusWindow(), notice->windowHandle());
        // A window manager gives the keyboard to the window that was clicked,
        // after the notice came up: the notice takes it back.
        win.activateWindow();
        QTest::qWait(100);
        QTRY_COMPARE(QGuiApplication::focusWindow(), notice->windowHandle());
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        // The press closes the notice (Space on its release): the release
        // goes to whichever window has the keyboard then.
        QTest::keyPress(QGuiApplication::focusWindow(), key);
        if (QWindow* then = QGuiApplication::focusWindow()) QTest::keyRelease(then, key);
        QTRY_VERIFY2(!OpenDialog(&win), qPrintable(QKeySequence(key).toString()));
        QVERIFY(win.isVisible());
        QVERIFY(gate->running());
    }

    // "End Exam" by Return: the result comes into view below the questions.
    exam->ensureWidgetVisible(exam->endButton(), 10, 90);
    win.activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), win.windowHandle());
    exam->endButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(win.windowHandle(), Qt::Key_Return);
    QTRY_VERIFY(!gate->running());
    QVERIFY(gate->passed());
    QVERIFY(exam->result()->text().contains(QStringLiteral("4 of 4")));
    QTest::qWait(100);
    FullyShown(&win, exam->result());
    QVERIFY(exam->result()->text().contains("#098"));
    exam->verticalScrollBar()->setValue(exam->verticalScrollBar()->maximum());
    QTest::qWait(50);
    Save(&win, "exam-result.png");

    // The report reaches the server: exam id, 4 right, the four answers.
    QByteArray report = kGateExam + char(4);
    for (QuestionView* q : exam->questions())
        report += q->id() + char(0);
    QTRY_VERIFY_WITH_TIMEOUT(!Posted(111).isEmpty(), 10000);
    const QByteArray body = Posted(111).last();
    QCOMPARE(body.left(2), QByteArray("\x6f\x01", 2));
    QCOMPARE(body.mid(18).toHex(), (m_lid + m_cid + report).toHex());
    QVERIFY(CourseModel::HasPassed(UserRecords::Load(m_lid), kGateExam));

    // The gate is open: the video plays.
    QSignalSpy started(win.decoder(), &Decoder::Started);
    OpenRow(&win, video);
    QVERIFY(started.wait(30000));
    QVERIFY(video->selected());
    QVERIFY(error->isHidden());
    win.Stop(false, false);

    // The online exam: the server still holds a wait of 120 s.
    QVERIFY(PostFaults("{\"xwait\": {\"" + kOnlineExam.toHex() + "\": 120}}"));
    auto* online = Row<ExamRow>(page, kOnlineExam);
    OpenRow(&win, online);
    QTRY_VERIFY(exam->isVisible() && exam->exam() == online);
    QVERIFY(exam->badges()->text().contains(QStringLiteral("Duration: 5 minutes")));
    ClickButton(&win, exam, exam->startButton());
    QTRY_VERIFY_WITH_TIMEOUT(exam->retakeNotice()->isVisible(), 10000);
    QVERIFY(exam->retakeNotice()->text().startsWith(QStringLiteral("› Retake the exam after: ")));
    QVERIFY(exam->retakeNotice()->text().endsWith("2:0") || exam->retakeNotice()->text().endsWith(":59"));
    QVERIFY(!exam->startButton()->isVisible());
    QVERIFY(!online->running());
    QVERIFY(Posted(50).contains(QByteArray("\x32\x01", 2) + m_lid + kOnlineExam));
    QTRY_VERIFY_WITH_TIMEOUT(exam->retakeLeft() <= 118, 5000); // the countdown runs
    QVERIFY(PostFaults("{}"));

    // The timed exam: its clock shows in the corner.
    auto* timed = Row<ExamRow>(page, kTimedExam);
    OpenRow(&win, timed);
    QTRY_VERIFY(exam->exam() == timed);
    ClickButton(&win, exam, exam->startButton());
    QTRY_VERIFY(timed->running());
    QVERIFY(exam->clock()->isVisible());
    QCOMPARE(exam->clock()->text(), QStringLiteral("00:02:00"));
    QTRY_COMPARE_WITH_TIMEOUT(exam->clock()->text(), QStringLiteral("00:01:59"), 5000);
    ClickButton(&win, exam, exam->endButton());
    QTRY_VERIFY(!timed->running());
    QVERIFY(exam->clock()->isHidden());

    // The text page at two widths: pictures fit, side by side ones share a line.
    OpenRow(&win, Row<ContentRow>(page, kTextPage));
    TextOverlay* text = win.playbackArea()->text();
    QTRY_VERIFY(text->isVisible());
    QCOMPARE(text->images().size(), 3);
    auto width = [text](int i) {
        QTextCursor c(text->document());
        c.setPosition(text->images()[i]);
        c.setPosition(text->images()[i] + 1, QTextCursor::KeepAnchor);
        return int(c.charFormat().toImageFormat().width());
    };
    auto lineOf = [text](int i) {
        QTextCursor c(text->document());
        c.setPosition(text->images()[i]);
        return c.block().layout()->lineForTextPosition(c.positionInBlock()).lineNumber();
    };
    QCOMPARE(text->images()[1], text->images()[0] + 1); // one paragraph
    // Wide: the side panel closed by its toggle, both figures on one line.
    ClickAt(&win, win.playbackArea()->toggle());
    QTRY_VERIFY(!win.sidePanel()->isVisible());
    QTRY_VERIFY(text->width() > 1000);
    QTRY_COMPARE(width(2), text->width() - 42);
    QCOMPARE(width(0), 320);
    QCOMPARE(width(1), 320);
    QCOMPARE(lineOf(0), lineOf(1));
    QTest::qWait(50);
    Save(&win, "text-wide.png");
    // Narrow: the side panel back; the wide figure shrinks, the others wrap.
    ClickAt(&win, win.playbackArea()->toggle());
    QTRY_VERIFY(win.sidePanel()->isVisible());
    win.resize(800, 720);
    QTRY_VERIFY(text->width() < 500);
    QTRY_COMPARE(width(2), text->width() - 42);
    QCOMPARE(width(0), 320);
    QTRY_VERIFY(lineOf(1) != lineOf(0));
    QCoreApplication::processEvents();
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    QTest::qWait(50);
    Save(&win, "text-narrow.png");
    // Wider again: the wide figure grows back.
    const int narrow = width(2);
    win.resize(1100, 720);
    QTRY_VERIFY(width(2) > narrow);
    QCOMPARE(width(2), text->width() - 42);
}

// The same page with the Farsi interface, at a middle width.
void TestExamWindow::farsiTextPage() {
    QTranslator farsi;
    QVERIFY(Startup::LoadTranslation(farsi, "Farsi"));
    QCoreApplication::installTranslator(&farsi);
    m_settings->SetLanguage("Farsi");
    m_settings->ltr = false;
    MainWindow win;
    win.resize(900, 640);
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    CoursePage* page = win.sidePanel()->coursePage();
    win.Course(m_lid, m_cid);
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && !page->rows().isEmpty(), 20000);
    OpenRow(&win, Row<ContentRow>(page, kTextPage));
    TextOverlay* text = win.playbackArea()->text();
    QTRY_VERIFY(text->isVisible());
    QCOMPARE(text->layoutDirection(), Qt::RightToLeft);
    QVERIFY(text->toPlainText().contains(QStringLiteral("یادداشت فارسی")));
    QCoreApplication::processEvents();
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    QTest::qWait(50);
    Save(&win, "text-farsi.png");
    QCoreApplication::removeTranslator(&farsi);
    m_settings->SetLanguage("English");
    m_settings->ltr = true;
}

// The exam and the text page scroll between the head bar and the side-panel
// toggle: scrolled to its end, the exam's last option and "End Exam" show
// whole and take a click, at the default size and at full screen.
void TestExamWindow::nothingCovered_data() {
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("ltr");
    QTest::newRow("900x600") << false << true;
    QTest::newRow("900x600 right to left") << false << false;
    QTest::newRow("full screen") << true << true;
}

void TestExamWindow::nothingCovered() {
    QFETCH(bool, fullScreen);
    QFETCH(bool, ltr);
    m_settings->ltr = ltr;
    MainWindow win;
    win.resize(900, 600);
    if (fullScreen) win.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    CoursePage* page = win.sidePanel()->coursePage();
    PlaybackArea* area = win.playbackArea();
    ExamOverlay* exam = area->exam();
    win.Course(m_lid, m_cid);
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && !page->rows().isEmpty(), 20000);

    OpenRow(&win, Row<ExamRow>(page, kGateExam));
    QTRY_VERIFY(exam->isVisible());
    ClickButton(&win, exam, exam->startButton());
    QTRY_VERIFY(exam->questionBox()->isVisible());
    ClearOfControls(area, exam);
    // Every first option is right: the pass leaves the exam free for the next row.
    for (QuestionView* q : exam->questions())
        Choose(&win, exam, q, 0);
    QAbstractButton* last = nullptr;
    for (QuestionView* q : exam->questions())
        for (QAbstractButton* b : q->buttons()->buttons())
            last = b;
    QScrollBar* bar = exam->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QTest::qWait(50);
    FullyShown(&win, last);
    FullyShown(&win, exam->endButton());
    ClickAt(&win, exam->endButton());
    QTRY_VERIFY(!exam->questions().isEmpty() && exam->result()->isVisible());
    if (!fullScreen && ltr) Save(&win, "exam-end-900x600.png");

    OpenRow(&win, Row<ContentRow>(page, kTextPage));
    TextOverlay* text = area->text();
    QTRY_VERIFY(text->isVisible());
    ClearOfControls(area, text);
    m_settings->ltr = true;
}

// Answers that come after the user has moved on. The online exam's start
// check, answered once another row is open, starts nothing (no exam runs
// hidden behind the page, none times out unseen); the exam shown again offers
// "Start Exam". The version notice, answered while a timed exam runs, waits
// for the exam's end instead of covering it.
void TestExamWindow::lateAnswers() {
    QVERIFY(ExamOverlay::WriteWaitStart(kOnlineExam, 0)); // no retake wait left from earlier runs
    QVERIFY(PostFaults(R"({"rules": [{"host": "app", "path": "/player/", "hang": 15},
                                     {"host": "app", "kind": 50, "hang": 3}],
                           "version": "30-35"})"));
    MainWindow win;
    win.resize(1100, 720);
    // The replies of the checks, as the window's client ends them.
    int posts = 0;
    bool versionAnswered = false;
    connect(win.network(), &QNetworkAccessManager::finished, &win, [&](QNetworkReply* r) {
        if (r->operation() == QNetworkAccessManager::PostOperation) ++posts;
        if (r->url().path().endsWith("/player/")) versionAnswered = true;
    });
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    CoursePage* page = win.sidePanel()->coursePage();
    ExamOverlay* exam = win.playbackArea()->exam();
    ErrorOverlay* error = win.playbackArea()->error();
    win.Course(m_lid, m_cid);
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && !page->rows().isEmpty(), 20000);
    const int refreshPosts = posts;

    auto* online = Row<ExamRow>(page, kOnlineExam);
    auto* textRow = Row<ContentRow>(page, kTextPage);
    QVERIFY(online && textRow);
    OpenRow(&win, online);
    QTRY_VERIFY(exam->isVisible() && exam->exam() == online);
    ClickButton(&win, exam, exam->startButton());
    QVERIFY(exam->startButton()->Busy());
    OpenRow(&win, textRow);
    QTRY_COMPARE(win.currentRow(), textRow);
    QTRY_VERIFY_WITH_TIMEOUT(posts > refreshPosts, 10000); // the check has answered "start"
    QVERIFY(!online->running());
    QVERIFY(!exam->isVisible());
    QVERIFY(win.playbackArea()->text()->isVisible());
    QVERIFY(!versionAnswered);
    OpenRow(&win, online);
    QTRY_VERIFY(exam->isVisible() && exam->exam() == online);
    QVERIFY(!exam->startButton()->Busy());
    QVERIFY(exam->startButton()->isVisible());
    QVERIFY(!online->running());

    auto* timed = Row<ExamRow>(page, kTimedExam);
    OpenRow(&win, timed);
    QTRY_VERIFY(exam->exam() == timed);
    ClickButton(&win, exam, exam->startButton());
    QTRY_VERIFY(timed->running());
    QVERIFY(!versionAnswered);
    QTRY_VERIFY_WITH_TIMEOUT(versionAnswered, 20000);
    QCoreApplication::processEvents();
    QVERIFY(timed->running());
    QVERIFY(exam->isVisible());
    QVERIFY(exam->clock()->isVisible());
    QVERIFY(!error->isVisible());
    ClickButton(&win, exam, exam->endButton());
    QTRY_VERIFY(!timed->running());
    QTRY_VERIFY(error->isVisible());
    QVERIFY(error->message()->text().contains("A new version of the app is available."));
    QVERIFY(win.sidePanel()->isVisible());
    QVERIFY(PostFaults("{}"));
}

// A pass whose report the server refuses stays queued; the next opening's
// refresh brings the server's user record without that exam, and the stored
// pass is kept: the gated video stays open.
void TestExamWindow::queuedPassSurvivesRefresh() {
    const auto env = CourseEnv();
    const QString lidHex = QStringLiteral("e7a1%1").arg(
        QDateTime::currentMSecsSinceEpoch() % 100000000000000000LL, 20, 10, QLatin1Char('0'));
    QVERIFY(MakeLibrary(m_pub, lidHex, env["CID"], env["LID"]));
    const QByteArray lid = QByteArray::fromHex(lidHex.toLatin1());
    QCOMPARE(AddCourseForm::Store(lid, m_cid, m_dir.filePath("course2")), AddCourseForm::Ok);
    QVERIFY(PostFaults(R"({"rules": [{"host": "app", "kind": 111, "status": 500}]})"));
    MainWindow win;
    win.resize(1100, 720);
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    CoursePage* page = win.sidePanel()->coursePage();
    ExamOverlay* exam = win.playbackArea()->exam();
    QSignalSpy sent(win.uploads(), &UploadQueue::Sent);
    win.Course(lid, m_cid);
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && !page->rows().isEmpty(), 20000);
    auto* gate = Row<ExamRow>(page, kGateExam);
    QVERIFY(gate && !gate->passed());
    OpenRow(&win, gate);
    QTRY_VERIFY(exam->isVisible() && exam->exam() == gate);
    ClickButton(&win, exam, exam->startButton());
    QTRY_VERIFY(gate->running());
    for (QuestionView* q : exam->questions())
        Choose(&win, exam, q, 0);
    ClickButton(&win, exam, exam->endButton());
    QTRY_VERIFY(!gate->running());
    QVERIFY(gate->passed());
    QVERIFY(sent.wait(20000));
    QCOMPARE(sent.last().at(1).toBool(), false); // refused: the report stays queued
    QCOMPARE(UploadQueue::QueuedExams(lid), QVector<QByteArray>{kGateExam});

    // The next opening: the server's record has no passed exam.
    ClickAt(&win, page->backButton());
    QTRY_VERIFY(win.sidePanel()->library()->isVisible() && !win.courseOpen());
    win.Course(lid, m_cid);
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && win.courseOpen(), 20000);
    QTRY_VERIFY(Row<ExamRow>(page, kGateExam) && Row<ExamRow>(page, kGateExam) != gate);
    QVERIFY(Row<ExamRow>(page, kGateExam)->passed());
    QVERIFY(CourseModel::HasPassed(UserRecords::Load(lid), kGateExam));
    QVERIFY(PostFaults("{}"));
    QDir(m_pub + "/" + lidHex).removeRecursively();
}

// The watched stretches of the play in progress are kept in the database as
// they grow. A window that goes away without closing (as in a crash) leaves
// the record; the next start queues it as a watch report with the same body
// and sends it.
void TestExamWindow::watchRecordSurvivesCrash() {
    QVERIFY(PostFaults("{}"));
    QByteArray kept;
    {
        MainWindow win;
        win.resize(1100, 720);
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        CoursePage* page = win.sidePanel()->coursePage();
        win.Course(m_lid, m_cid);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible() && !page->rows().isEmpty(), 20000);
        QVERIFY(UploadQueue::KeptWatch().isEmpty());
        QSignalSpy started(win.decoder(), &Decoder::Started);
        OpenRow(&win, Row<ContentRow>(page, kLongVideo));
        QVERIFY(started.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(win.currentSecond() >= 7, 30000);
        win.decoder()->Seek(30, 0); // finishes the stretch watched so far
        QTRY_VERIFY_WITH_TIMEOUT(!UploadQueue::KeptWatch().isEmpty(), 10000);
        kept = UploadQueue::KeptWatch();
        // A watch report's body: kind 110, the course, the item, its stretches.
        QCOMPARE(kept.left(2), QByteArray("\x6e\x01", 2));
        QCOMPARE(kept.mid(18, 24), QByteArray(m_lid + m_cid));
        QCOMPARE(kept.mid(42, 12), kLongVideo);
        QVERIFY(kept.size() >= 58 && (kept.size() - 54) % 4 == 0);
        QCOMPARE(kept.mid(54, 2), QByteArray("\0\0", 2)); // from 0:00
        QVERIFY(!Posted(110).contains(kept));
    } // gone without closing: no report queued, the record stays
    QCOMPARE(UploadQueue::KeptWatch(), kept);

    MainWindow next;
    QTRY_VERIFY_WITH_TIMEOUT(Posted(110).contains(kept), 20000);
    QVERIFY(UploadQueue::KeptWatch().isEmpty());
    QSqlQuery q;
    QTRY_VERIFY(q.exec("SELECT count(*) FROM uploads WHERE body = x'" + kept.toHex() + "'") && q.next() &&
                q.value(0).toInt() == 0);
}

static int RunTests(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName("Tarsilo");
    // The look and the English sentences of the shipped program.
    Startup::RegisterFonts();
    Startup::InstallPalette();
    app.setStyleSheet(StyleSheet::Build());
    QTranslator translator;
    if (Startup::LoadTranslation(translator, "English")) QCoreApplication::installTranslator(&translator);
    TestExamWindow test;
    return QTest::qExec(&test, argc, argv);
}
TARSILO_TEST_ENTRY(RunTests)
#include "tst_examwindow.moc"
