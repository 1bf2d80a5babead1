// What a screen reader sees of the real main window, over the real
// accessibility bus (AT-SPI, on the test's own session bus): a script walks
// the window's tree as assistive technology does, fails on any showing
// interactive element without a name, opens the course through the library
// row's press action, its segment through the head's, presses a locked row
// (the error overlay's message must appear in the tree) and the exam row, and
// starts the exam through its button (the questions' options must be named).
// The walk's output is printed and kept in <build>/a11y-walk.txt.
#include "TestMain.h"
#include "app/Startup.h"
#include "app/MainWindow.h"
#include "course/ExamOverlay.h"
#include "course/CoursePage.h"
#include "course/LibraryPage.h"
#include "course/LibraryRow.h"
#include "course/ExamRow.h"
#include "course/SidePanel.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/ErrorOverlay.h"
#include "view/PlaybackArea.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {
const QByteArray kLid = QByteArray::fromHex("7a7a00000000000000000011");
const QByteArray kCid = QByteArray::fromHex("7a7a00000000000000000012");
const QString kCourse = QStringLiteral("A11y Course");

QString Hex(const char* id) {
    return QString::fromLatin1(id);
}

bool NullSinkAvailable() {
    QProcess p;
    p.start("pactl", {"list", "short", "sinks"});
    return p.waitForFinished(10000) && p.exitCode() == 0 && p.readAllStandardOutput().contains("nullsink");
}
} // namespace

class TestA11y : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<MainWindow> m_win;
    QTranslator m_english;

private Q_SLOTS:
    void initTestCase() {
        if (!NullSinkAvailable()) QSKIP("needs the PulseAudio null sink \"nullsink\"");
        if (qEnvironmentVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != QLatin1String("1"))
            QSKIP("needs QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        QVERIFY(m_dir.isValid());
        QVERIFY(Database::Open(m_dir.filePath("data")));
        QJsonArray questions;
        for (int i = 1; i <= 2; ++i)
            questions.append(QJsonObject{{"_id", QString("7a7a000000000000000001%1").arg(i, 2, 10, QChar('0'))},
                                         {"desc", QString("Question %1").arg(i)},
                                         {"opts", QJsonArray{"right", "wrong a", "wrong b", "wrong c"}}});
        // A video, a prerequisite exam, and a video the exam locks.
        const QJsonArray data{
            QJsonObject{{"_id", Hex("7a7a00000000000000000013")}, {"type", "seg"}, {"stat", 1}, {"name", "Part one"}},
            QJsonObject{{"_id", Hex("7a7a00000000000000000014")},
                        {"type", "vid"},
                        {"stat", 1},
                        {"name", "Test picture"},
                        {"time", 60000},
                        {"size", QJsonArray{1000, 0}},
                        {"cdn", QJsonArray{1, 0}}},
            QJsonObject{
                {"_id", Hex("7a7a00000000000000000015")},
                {"type", "exm"},
                {"stat", 1},
                {"name", "Check"},
                {"exam", QJsonObject{{"time", 0}, {"mark", 100}, {"wait", 0}, {"preq", 1}, {"online", 0}}},
                {"items", questions}},
            QJsonObject{{"_id", Hex("7a7a00000000000000000016")},
                        {"type", "vid"},
                        {"stat", 1},
                        {"name", "After the check"},
                        {"time", 90000},
                        {"size", QJsonArray{1000, 0}},
                        {"cdn", QJsonArray{1, 0}}}};
        QSqlQuery q;
        q.prepare("INSERT INTO courses (lid, cid, data, info, path, last) VALUES (?, ?, ?, ?, ?, 1)");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.addBindValue(QJsonDocument(data).toJson(QJsonDocument::Compact));
        q.addBindValue(QJsonDocument(QJsonObject{{"name", kCourse}, {"desc", "A course for screen readers"}})
                           .toJson(QJsonDocument::Compact));
        q.addBindValue(m_dir.filePath("course"));
        QVERIFY(q.exec());

        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        m_settings->SetLanguage("English");
        m_settings->ltr = true;
        // The names read out are the interface's English texts, as start-up loads them.
        QVERIFY(Startup::LoadTranslation(m_english, "English"));
        QCoreApplication::installTranslator(&m_english);

        m_win = std::make_unique<MainWindow>();
        m_win->move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        QTRY_VERIFY(m_win->sidePanel()->library()->findChild<LibraryRow*>());
    }

    void cleanupTestCase() {
        m_win.reset();
        Settings::setInstance(nullptr);
    }

    void screenReaderWalk() {
        const QString out = QStringLiteral(TARSILO_BINARY_DIR "/a11y-walk.txt");
        QFile::remove(out);
        QProcess walk;
        walk.setProcessChannelMode(QProcess::MergedChannels);
        // Debian's interpreter, which the AT-SPI bindings are installed for.
        walk.start("/usr/bin/python3", {QStringLiteral(TARSILO_SOURCE_DIR "/tests/a11y_walk.py"),
                               QString::number(QCoreApplication::applicationPid()), kCourse, out});
        QVERIFY(walk.waitForStarted());
        // The window answers the walk's calls from this event loop.
        QTRY_VERIFY_WITH_TIMEOUT(walk.state() == QProcess::NotRunning, 180000);
        const QString output = QString::fromUtf8(walk.readAll());
        qInfo().noquote() << "\n" << output;
        QCOMPARE(walk.exitStatus(), QProcess::NormalExit);
        QVERIFY2(walk.exitCode() == 0, "the walk found faults (above)");

        // What the walk did through the actions happened in the window.
        QVERIFY(m_win->courseOpen());
        QVERIFY(m_win->sidePanel()->coursePage()->isVisible());
        // The locked row's refusal: the error overlay's message was in the tree.
        const QString message = m_win->playbackArea()->error()->accessibleName();
        QVERIFY(!message.isEmpty());
        QVERIFY2(output.contains("new: ") && output.contains(message.left(30)),
                 qPrintable("the error message \"" + message + "\" was not in the tree"));
        auto* exam = m_win->sidePanel()->coursePage()->findChild<ExamRow*>();
        QVERIFY(exam && exam->running());
        QCOMPARE(m_win->playbackArea()->exam()->questions().size(), 2);
    }
};

TARSILO_TEST_MAIN(TestA11y)
#include "tst_a11y.moc"
