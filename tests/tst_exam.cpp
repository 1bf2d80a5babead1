// The exam overlay on a real database file: scoring and its rounding, the
// badges and wait texts, the retake countdown and its progress row, the exam
// clock driven by an injected clock, the start check's answers, the reports
// handed to the window, and the question widget's shuffle and pictures; the
// overlay in the Farsi interface (its fixed texts as ever, right to left) and
// in the English one (English texts, left to right), with each question and
// option read as plain text in its own direction.
#include "TestMain.h"
#include "widgets/BusyButton.h"
#include "model/CourseModel.h"
#include "course/FittedPicture.h"
#include "course/ExamOverlay.h"
#include "course/ExamRow.h"
#include "course/QuestionView.h"
#include "course/PanelHost.h"
#include "app/Startup.h"
#include "net/ExamStartCheck.h"
#include "platform/Platform.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// A host that does nothing, there because ExamRow is constructed with one. Its font is made once,
// and LargeFont() hands out that same font on each call.
class FakeHost : public PanelHost {
public:
    QFont font = PanelHost::MakeLargeFont();
    void Course(const QByteArray&, const QByteArray&) override {}
    void CloseCourse(int, int, const QString&) override {}
    void OpenRow(ContentRow*) override {}
    void ShowIdle() override {}
    void AddDownload(MediaRow*, bool) override {}
    void DeleteMediaFiles(MediaRow*) override {}
    bool DbError(const QSqlError&) override { return false; }
    QFont LargeFont() const override { return font; }
    QPixmap Icon(const QString&) const override { return {}; }
};

// Stands in for the real platform, so that nothing a test triggers reaches the desktop: Open()
// claims success without opening anything. initTestCase() installs it and cleanupTestCase() takes
// it out again.
class FakePlatform : public Platform {
public:
    QString DataFolder() override { return {}; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    bool Open(const QUrl&) override { return true; }
    bool Restart() override { return false; }
};

// 24 hex digits, which CourseModel::ItemId() turns into 12 bytes. That length is why the count of
// right answers sits at index 12 of a report.
const QString kExam = QStringLiteral("e0e0e0e0e0e0e0e0e0e0e001");

// Twenty fixed digits plus n padded to four decimal digits, so the id keeps its 24 digits up to n
// = 9999: question 7 ends in "0007". Decimal digits are valid hex digits too.
QString QuestionId(int n) {
    return QStringLiteral("a0a0a0a0a0a0a0a0a0a0%1").arg(n, 4, 10, QLatin1Char('0'));
}

// An exam item with n questions of four options (option 0 is correct).
QJsonObject ExamItem(int questions, int time, int mark, int wait, bool online, bool preq = false) {
    // Time and wait are in minutes and mark is a percentage: time 1 starts the clock at 00:01:00,
    // and wait 90 starts the countdown at 1:30:0.
    QJsonArray items;
    for (int i = 0; i < questions; ++i)
        items.append(QJsonObject{{"_id", QuestionId(i)},
                                 {"desc", QStringLiteral("<p>Q%1</p>").arg(i)},
                                 {"opts", QJsonArray{"right", "wrong a", "wrong b", "wrong c"}}});
    return QJsonObject{{"_id", kExam},
                       {"type", "exm"},
                       {"stat", 1},
                       {"name", "Check One"},
                       {"exam", QJsonObject{{"time", time},
                                            {"mark", mark},
                                            {"wait", wait},
                                            {"preq", preq ? 1 : 0},
                                            {"online", online ? 1 : 0}}},
                       {"items", items}};
}

// The overlay with its doubles: a clock the test sets, recorded reports and a
// start check that answers what the test says.
struct Fixture {
    // Declared before the row that keeps a pointer to it. Members are destroyed in reverse order,
    // so the host outlives the row.
    FakeHost win;
    ExamOverlay overlay;
    std::unique_ptr<ExamRow> exam;
    // The time in seconds that the overlay sees. It stands still until a test changes it, which
    // makes stored wait starts exactly predictable.
    qint64 now = 1'800'000'000;
    QVector<QByteArray> reports;
    QVector<QByteArray> checks; // exam ids asked
    // These two are the answer to the next start check: whether it failed, and the seconds the
    // server still wants the user to wait.
    bool checkFails = false;
    qint64 xwait = 0;

    explicit Fixture(const QJsonObject& item, bool passed = false) {
        // The clock and the two callbacks are set before Show(), since opening an exam already
        // asks the clock how much of a wait is left. The lambdas capture this, so a fixture must
        // stay where it was built; retakeWait() uses a unique_ptr where it needs to end one early.
        overlay.SetClock([this] { return now; });
        overlay.SetReport([this](ExamRow*, const QByteArray& r) { reports << r; });
        // The reply is called before this lambda returns, so the outcome of an online start is
        // settled when Start() comes back. startCheckAnsweringLate() replaces this function to
        // hold the reply back.
        overlay.SetStartCheck([this](const QByteArray& id, const ExamOverlay::CheckReply& reply) {
            checks << id;
            reply(checkFails, xwait);
        });
        // An exam counts as passed when the user's "exams" list contains its id.
        const QJsonObject user = passed ? QJsonObject{{"exams", QJsonArray{kExam}}} : QJsonObject();
        // The item goes through the real course model, so the row is built from parsed settings as
        // the model delivers them.
        const CourseListing list = CourseModel::List(QJsonArray{item}, user);
        exam = std::make_unique<ExamRow>(&win, list.rows.at(0), nullptr, nullptr);
        overlay.resize(600, 500);
        overlay.Show(exam.get());
    }
    // Answers: for each question the option index to choose, -1 none.
    void Choose(const QVector<int>& options) {
        // Button ids are option indexes in the order of the JSON, not places on the page. Choosing
        // 0 therefore picks the correct option however the question was shuffled.
        for (int i = 0; i < options.size(); ++i)
            if (options[i] >= 0) overlay.questions()[i]->buttons()->button(options[i])->setChecked(true);
    }
    // Runs a whole attempt from start to scoring. A failing QVERIFY returns from this helper
    // alone: the test is marked failed, but its body carries on after the call.
    void Attempt(const QVector<int>& options) {
        overlay.Start();
        QVERIFY(exam->running());
        Choose(options);
        overlay.End();
    }
};

// Reads the wait start back from the database, not from the overlay, so it shows what a later
// session would find. With nothing stored it gives 0, as passedExamFailsWithoutWait() expects.
qint64 StoredWaitStart() {
    return ExamOverlay::ReadWaitStart(CourseModel::ItemId(kExam));
}

} // namespace

// The database, settings, platform and translators are shared by all tests, while each Fixture
// brings its own overlay, row and clock. What one test could pass to the next is the stored wait
// and the interface language, and init() resets both before each test and each data row. Time is
// driven by hand: tests set the fixture's clock and call the tick methods themselves, so no test
// waits for real seconds.
class TestExam : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Settings* m_settings = nullptr;
    FakePlatform m_platform;
    QTranslator m_farsi;
    QTranslator m_english;

    // The interface language: its translation installed and its direction set.
    void Interface(bool english) {
        // Both are removed because the one installed last is not tracked; removing a translator
        // that is not installed merely returns false.
        QCoreApplication::removeTranslator(&m_farsi);
        QCoreApplication::removeTranslator(&m_english);
        QVERIFY(QCoreApplication::installTranslator(english ? &m_english : &m_farsi));
        // The direction follows from the installed translation, so it is read after installing.
        // Tests that switch the language do so before building their Fixture, so the overlay is
        // constructed with the new texts and direction.
        m_settings->ltr = Startup::LeftToRight();
        QCOMPARE(m_settings->ltr, english);
    }

private Q_SLOTS:
    void initTestCase() {
        // Qt's standard locations point to separate test folders from here on, which keeps the
        // tests away from the user's own files. It has to come before anything that looks up such
        // a folder.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY(Database::Open(m_dir.path()));
        m_settings = new Settings;
        Settings::setInstance(m_settings);
        // The files are only loaded here; Interface() decides which of the two is installed.
        QVERIFY(Startup::LoadTranslation(m_farsi, "Farsi"));
        QVERIFY(Startup::LoadTranslation(m_english, "English"));
        Platform::setInstance(&m_platform);
    }
    // The platform is a member of this object, so the global pointer to it is cleared before the
    // object goes away.
    void cleanupTestCase() { Platform::setInstance(nullptr); }
    // The Farsi interface unless a test asks for another.
    void init() {
        // Removes the wait start left by an earlier test. All tests use the same exam id, so
        // without this a fixture could open in the middle of another test's wait.
        QSqlQuery(QSqlDatabase::database()).exec("DELETE FROM metas");
        Interface(false);
    }

    void percent_data() {
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("mark");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("passed");
        QTest::newRow("mark 0, nothing right") << 0 << 4 << 0 << 0 << true;
        QTest::newRow("two of four, mark 50") << 2 << 4 << 50 << 50 << true;
        QTest::newRow("two of four, mark 51") << 2 << 4 << 51 << 50 << false;
        // The rounded percentage is what meets the mark: 2 of 3 is 66.67, becomes 67 and passes a
        // mark of 67.
        QTest::newRow("two of three rounds up") << 2 << 3 << 67 << 67 << true;
        QTest::newRow("one of three rounds down") << 1 << 3 << 34 << 33 << false;
        // 1 of 8 is 12.5, which becomes 13 and so reaches the mark of 13.
        QTest::newRow("half away from zero") << 1 << 8 << 13 << 13 << true;
        QTest::newRow("all right, mark 100") << 5 << 5 << 100 << 100 << true;
        // Without questions there is nothing to divide by. The result is -1, which lies below even
        // a mark of 0, so an empty exam cannot be passed.
        QTest::newRow("no questions, mark 0") << 0 << 0 << 0 << -1 << false;
    }
    void percent() {
        QFETCH(int, correct);
        QFETCH(int, total);
        QFETCH(int, mark);
        QFETCH(int, percent);
        QFETCH(bool, passed);
        QCOMPARE(ExamOverlay::Percent(correct, total), percent);
        QCOMPARE(ExamOverlay::Passed(correct, total, mark), passed);
    }

    void waitText_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        // The unit changes just above 60 and just above 1440 minutes, and the value is rounded to
        // the nearest whole unit: 61 / 60 is 1.02 and gives 1 hour, 90 / 60 is 1.5 and gives 2,
        // and 5000 / 1440 is 3.47 and gives 3 days.
        QTest::newRow("60 minutes") << 60 << QStringLiteral("60 دقیقه");
        QTest::newRow("61 minutes: 1 hour") << 61 << QStringLiteral("1 ساعت");
        QTest::newRow("90 minutes: 2 hours") << 90 << QStringLiteral("2 ساعت");
        QTest::newRow("1440 minutes: 24 hours") << 1440 << QStringLiteral("24 ساعت");
        QTest::newRow("1441 minutes: 1 day") << 1441 << QStringLiteral("1 روز");
        QTest::newRow("5000 minutes: 3 days") << 5000 << QStringLiteral("3 روز");
    }
    void waitText() {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(ExamOverlay::WaitText(minutes), text);
        ExamSettings s;
        s.wait = minutes;
        // The closing tag is part of the search, so the badge must end right after the wait text.
        QVERIFY(ExamOverlay::Badges(s, false, false).contains(QStringLiteral(" شرکت مجدد: ") + text + "</span>"));
    }

    void badges() {
        ExamSettings s;
        // Default settings produce no badge at all, and then the surrounding div is left out too.
        QCOMPARE(ExamOverlay::Badges(s, false, false), QString());
        s.mark = 60;
        s.time = 2;
        s.wait = 61;
        const QString all = ExamOverlay::Badges(s, true, true);
        // Fixes the order of the badges: passed, prerequisite, mark, time, wait. The pre-wrap
        // style keeps the runs of spaces between them, nowrap keeps a badge from breaking inside,
        // and U+200F at the start makes the line run right to left.
        QCOMPARE(all,
                 QStringLiteral(
                     "<div style='white-space: pre-wrap; line-height: 1.3; text-align: center'>\u200F"
                     "<span style='white-space: nowrap; color: #098;'>\uE004 گذرانده شده</span>     "
                     "<span style='white-space: nowrap; color: #B05;'>\uE001 پیش نیاز مطالب بعدی</span>     "
                     "<span style='white-space: nowrap'>\uE002 حداقل درصد صحیح: 60</span>     "
                     "<span style='white-space: nowrap'>\uE000 مدت آزمون: 2 دقیقه</span>     "
                     "<span style='white-space: nowrap'>\uE003 شرکت مجدد: 1 ساعت</span></div>"));
        // On the page: the name as written heads the badges.
        Fixture f(ExamItem(1, 0, 0, 0, false, true));
        QVERIFY(f.overlay.title()->text().contains(">Check One</div>"));
        QVERIFY(f.overlay.badges()->text().contains(QStringLiteral("\uE001")));
        // The fixture's exam is a prerequisite but not passed, so the first of the two marks shows
        // and the other does not.
        QVERIFY(!f.overlay.badges()->text().contains(QStringLiteral("\uE004")));
    }

    void countdown_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Parts are not padded with zeros, and leading units appear only once they are reached: 59
        // has no minutes, and 60 reads "1:0".
        QTest::newRow("59") << qint64(59) << "59";
        QTest::newRow("60") << qint64(60) << "1:0";
        QTest::newRow("3661") << qint64(3661) << "1:1:1";
        // 90061 is 86400 + 3600 + 60 + 1, one of each unit. With a day present the smaller parts
        // stay even when they are zero, as the next row shows.
        QTest::newRow("90061") << qint64(90061) << "1d/1:1:1";
        QTest::newRow("86400") << qint64(86400) << "1d/0:0:0";
        QTest::newRow("2400") << qint64(2400) << "40:0";
    }
    void countdown() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ExamOverlay::CountdownText(seconds), text);
    }

    // Scoring on the page: the report bytes, the passed flag, what shows.
    void attempts_data() {
        QTest::addColumn<int>("mark");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("passedBefore");
        QTest::addColumn<QVector<int>>("answers");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<bool>("passedAfter");
        // Option 0 is the right one, so questions 1 and 4 are right, question 2 is wrong and
        // question 3 is unanswered. The unanswered one still counts in the total: 2 of 4 is 50
        // percent.
        const QVector<int> twoOfFour{0, 1, -1, 0};
        QTest::newRow("mark 50 passes") << 50 << false << false << twoOfFour << true << true;
        QTest::newRow("mark 51 fails offline: nothing sent")
            << 51 << false << false << twoOfFour << false << false;
        // The same failure as in the row before, but an online exam reports it, while an offline
        // exam reports a new pass and keeps a failure to itself.
        QTest::newRow("mark 51 fails online: reported") << 51 << true << false << twoOfFour << true << false;
        QTest::newRow("passed before: nothing sent") << 50 << false << true << twoOfFour << false << true;
        QTest::newRow("mark 0, no answers")
            << 0 << false << false << QVector<int>{-1, -1, -1, -1} << true << true;
    }
    void attempts() {
        QFETCH(int, mark);
        QFETCH(bool, online);
        QFETCH(bool, passedBefore);
        QFETCH(QVector<int>, answers);
        QFETCH(bool, reported);
        QFETCH(bool, passedAfter);
        Fixture f(ExamItem(4, 0, mark, 0, online), passedBefore);
        // The overlay is never shown in this test, so isVisible() would be false for all its
        // children. isVisibleTo() tells whether the button would appear if the overlay did.
        QVERIFY(f.overlay.startButton()->isVisibleTo(&f.overlay));
        f.Attempt(answers);
        QVERIFY(!f.exam->running());
        QCOMPARE(f.exam->passed(), passedAfter);
        QCOMPARE(f.reports.size(), reported ? 1 : 0);
        // Only an online exam that was not passed asks the server first.
        QCOMPARE(f.checks.size(), online && !passedBefore ? 1 : 0);
        if (reported) {
            // Rebuilds the expected report: the 12-byte exam id, one byte with the number of right
            // answers, then 13 bytes per answered question, its id and the chosen option. For two
            // right, one wrong and one open answer that is 12 + 1 + 3 * 13 = 52 bytes.
            QByteArray expected = CourseModel::ItemId(kExam);
            int correct = 0;
            expected.append(char(0));
            for (int i = 0; i < answers.size(); ++i) {
                if (answers[i] == 0) ++correct;
                // A question without an answer is left out of the report altogether, so its length
                // varies with the answers.
                if (answers[i] < 0) continue;
                expected += CourseModel::ItemId(QuestionId(i));
                expected += char(answers[i]);
            }
            // Fills in the count that was held open by a zero byte, as it is known only after the
            // loop.
            expected[12] = char(correct);
            QCOMPARE(f.reports[0].toHex(), expected.toHex());
        }
        // The result text judges this attempt alone, whereas the row's passed flag also remembers
        // an earlier pass.
        const bool passedNow = ExamOverlay::Passed(std::count(answers.begin(), answers.end(), 0), 4, mark);
        QVERIFY(f.overlay.result()->isVisibleTo(&f.overlay));
        QVERIFY(f.overlay.result()->text().contains(passedNow ? "#098" : "#B05"));
        QVERIFY(f.overlay.result()->text().contains(
            QStringLiteral(" %1 از 4 ").arg(std::count(answers.begin(), answers.end(), 0))));
        // A pass shows the questions again with the right options in green; a
        // failure without a wait offers another try at once.
        QCOMPARE(f.overlay.questionBox()->isVisibleTo(&f.overlay), passedNow);
        // The exam item has a wait of 0, which is why a failure brings the start button back
        // immediately.
        QCOMPARE(f.overlay.startButton()->isVisibleTo(&f.overlay), !passedNow);
        // The rule matches by object name: the label of option 0 is called "answer", so it alone
        // turns green.
        QCOMPARE(f.overlay.questionBox()->styleSheet(),
                 passedNow ? QStringLiteral("#answer {color: #098}") : QString());
        QVERIFY(!f.overlay.endButton()->isVisibleTo(&f.overlay));
        // The next attempt starts without choices and without green answers.
        f.overlay.Start();
        // The fixture answers a start check before Start() returns, so the online row has its
        // cleared questions by now as well.
        for (QuestionView* q : f.overlay.questions())
            QCOMPARE(q->chosen(), -1);
        QCOMPARE(f.overlay.questionBox()->styleSheet(), QString());
    }

    void emptyExamFails() {
        // The mark is 0, so it is the missing questions that cause the failure: Percent() gives -1
        // for 0 of 0.
        Fixture f(ExamItem(0, 0, 0, 0, true));
        f.Attempt({});
        QVERIFY(!f.exam->passed());
        QVERIFY(f.overlay.result()->text().contains(QStringLiteral("0 از 0")));
        QCOMPARE(f.reports.size(), 1); // online: the failure is reported
        // The report of an exam without questions is 13 bytes: the exam id and a count of zero.
        QCOMPARE(f.reports[0], CourseModel::ItemId(kExam) + QByteArray(1, '\0'));
    }

    // A failure starts the wait; reopening later shows what is left of it.
    void retakeWait() {
        // Held by pointer so that this overlay can be destroyed before the second one opens. What
        // the second one knows about the wait then has to come from the database.
        auto f = std::make_unique<Fixture>(ExamItem(2, 0, 100, 90, false));
        const qint64 failedAt = f->now;
        f->Attempt({0, 1});
        QVERIFY(f->reports.isEmpty());
        // One right of two is 50 percent against a mark of 100. The moment of the failure is
        // stored, not the end of the wait.
        QCOMPARE(StoredWaitStart(), failedAt);
        QVERIFY(!f->overlay.startButton()->isVisibleTo(&f->overlay));
        // 90 minutes are 5400 seconds, shown as 1:30:0.
        QCOMPARE(f->overlay.retakeNotice()->text(), QStringLiteral("› شرکت مجدد در آزمون پس از: 1:30:0"));
        QVERIFY(f->overlay.retakeTimer()->isActive());
        // The tick is called directly; the active timer does not fire, because this test runs no
        // event loop.
        f->overlay.RetakeTick();
        QCOMPARE(f->overlay.retakeNotice()->text(), QStringLiteral("› شرکت مجدد در آزمون پس از: 1:29:59"));
        f.reset();

        // Reopened 3000 s later: 2400 s are left.
        Fixture g(ExamItem(2, 0, 100, 90, false));
        // The constructor has already shown the exam at the time of the failure. The clock is
        // moved on, and the exam is closed with Show(nullptr) first, since showing the same exam
        // again would keep its state and not work out the wait anew.
        g.now = failedAt + 3000;
        g.overlay.Show(nullptr);
        g.overlay.Show(g.exam.get());
        QVERIFY(g.overlay.retakeNotice()->isVisibleTo(&g.overlay));
        QCOMPARE(g.overlay.retakeNotice()->text(), QStringLiteral("› شرکت مجدد در آزمون پس از: 40:0"));
        // The counter is one behind the text, which shows 2400 seconds as 40:0. It already holds
        // the value for the next tick.
        QCOMPARE(g.overlay.retakeLeft(), 2399);
        for (int i = 0; i < 2398; ++i)
            g.overlay.RetakeTick();
        // After 2398 ticks the text stands at 2 and the counter at 1.
        QCOMPARE(g.overlay.retakeNotice()->text(), QStringLiteral("› شرکت مجدد در آزمون پس از: 2"));
        QVERIFY(!g.overlay.startButton()->isVisibleTo(&g.overlay));
        // This tick ends the wait: the timer stops, and the start button takes the place of the
        // notice.
        g.overlay.RetakeTick();
        QVERIFY(!g.overlay.retakeTimer()->isActive());
        QVERIFY(g.overlay.retakeNotice()->isHidden());
        QVERIFY(g.overlay.startButton()->isVisibleTo(&g.overlay));

        // Once the wait is over the exam opens with "Start Exam".
        g.now = failedAt + 90 * 60;
        // The clock now stands exactly 5400 seconds after the failure, so this checks the
        // boundary: at equality the wait is already over.
        g.overlay.Show(nullptr);
        g.overlay.Show(g.exam.get());
        QVERIFY(g.overlay.startButton()->isVisibleTo(&g.overlay));
        QVERIFY(g.overlay.retakeNotice()->isHidden());
    }

    // A passed exam never waits: failing it again offers Start at once.
    void passedExamFailsWithoutWait() {
        Fixture f(ExamItem(2, 0, 100, 90, false), true);
        // Both answers are wrong, which for an exam not yet passed would begin the 90-minute wait.
        // Here nothing is stored, the pass is kept and no report goes out.
        f.Attempt({1, 1});
        QCOMPARE(StoredWaitStart(), 0);
        QVERIFY(f.overlay.startButton()->isVisibleTo(&f.overlay));
        QVERIFY(f.exam->passed());
        QVERIFY(f.reports.isEmpty());
    }

    // The one-minute clock, second by second.
    void clock() {
        // One minute, mark 0 and no wait: running out of time ends the attempt without a single
        // answer, and that still passes.
        Fixture f(ExamItem(1, 1, 0, 0, false));
        QVERIFY(f.overlay.clock()->isHidden());
        f.overlay.Start();
        QVERIFY(f.overlay.clockTimer()->isActive());
        // The timer would tick once a second, but no event loop runs here, so the clock moves only
        // through the calls below.
        QCOMPARE(f.overlay.clockTimer()->interval(), 1000);
        QStringList texts{f.overlay.clock()->text()};
        QVERIFY(f.overlay.clock()->isVisibleTo(&f.overlay));
        // 18 pixels from the left edge and 48 above the bottom: at the fixture's height of 500
        // that is the point (18, 452).
        QCOMPARE(f.overlay.clock()->pos(), QPoint(18, f.overlay.height() - 48));
        int ticks = 0;
        // The bound of 100 ends the loop should the exam never stop by itself.
        while (f.exam->running() && ticks < 100) {
            f.overlay.ClockTick();
            ++ticks;
            texts << f.overlay.clock()->text();
        }
        QCOMPARE(ticks, 61); // time over 60 + 1 s after Begin
        // The first tick repeats the full minute and the second shows 59. Tick k therefore shows
        // 61 - k seconds, and tick 61 reaches zero and ends the exam.
        QCOMPARE(texts.mid(0, 4), QStringList({"00:01:00", "00:01:00", "00:00:59", "00:00:58"}));
        QCOMPARE(texts.last(), QStringLiteral("00:00:00"));
        QCOMPARE(texts.count(QStringLiteral("00:00:00")), 1);
        // The text read right after Start() and one for each of the 61 ticks.
        QCOMPARE(texts.size(), 62);
        QVERIFY(f.overlay.timeOver()->isVisibleTo(&f.overlay));
        QVERIFY(f.overlay.result()->isVisibleTo(&f.overlay));
        QVERIFY(f.overlay.clock()->isHidden());
        QVERIFY(!f.overlay.clockTimer()->isActive());
        QCOMPARE(f.reports.size(), 1); // mark 0 passes
        QVERIFY(f.exam->passed());

        // A new attempt restarts the clock from the full time and hides the notice.
        f.overlay.Start();
        QCOMPARE(f.overlay.clock()->text(), QStringLiteral("00:01:00"));
        QVERIFY(f.overlay.timeOver()->isHidden());
        // Two ticks are needed to see 00:00:59, since the first one leaves the full time standing
        // again.
        f.overlay.ClockTick();
        f.overlay.ClockTick();
        QCOMPARE(f.overlay.clock()->text(), QStringLiteral("00:00:59"));
    }

    void startCheck() {
        // No network: the notice shows and Start stays for another try.
        Fixture f(ExamItem(2, 0, 50, 10, true));
        // The exam is online with a wait of 10 minutes, so Start() has to ask before it may begin.
        f.checkFails = true;
        f.overlay.Start();
        QCOMPARE(f.checks, QVector<QByteArray>{CourseModel::ItemId(kExam)});
        QVERIFY(!f.exam->running());
        QVERIFY(f.overlay.networkError()->isVisibleTo(&f.overlay));
        QVERIFY(f.overlay.startButton()->isVisibleTo(&f.overlay));
        // The button must be released after a failed check, because Start() does nothing while it
        // is busy and a second try would be lost.
        QVERIFY(!f.overlay.startButton()->Busy());

        // The server's wait: the local one is set to end with it.
        f.checkFails = false;
        // The server asks for 120 seconds, less than the 600 of the exam's own wait.
        f.xwait = 120;
        f.overlay.Start();
        QVERIFY(!f.exam->running());
        QVERIFY(f.overlay.networkError()->isHidden());
        QVERIFY(!f.overlay.startButton()->isVisibleTo(&f.overlay));
        QCOMPARE(f.overlay.retakeNotice()->text(), QStringLiteral("› شرکت مجدد در آزمون پس از: 2:0"));
        // The stored start is moved into the past so that the local wait runs out with the
        // server's: 600 - 120 = 480 seconds ago leaves 120 to go.
        QCOMPARE(StoredWaitStart(), f.now - (10 * 60 - 120));

        // x-wait 0: the exam begins.
        f.xwait = 0;
        // The fixture's time has not moved, so the local wait still has 120 seconds left and the
        // start button is hidden. Calling Start() directly shows that the server's answer of 0 is
        // enough to begin.
        f.overlay.Start();
        QVERIFY(f.exam->running());
        f.overlay.End();
    }

    void startCheckAnsweringLate() {
        // The answer of an exam no longer shown changes nothing.
        Fixture f(ExamItem(1, 0, 50, 0, true));
        ExamOverlay::CheckReply pending;
        // Keeps the reply instead of calling it, which leaves the check open as a slow server
        // would.
        f.overlay.SetStartCheck([&](const QByteArray&, const ExamOverlay::CheckReply& r) { pending = r; });
        f.overlay.Start();
        QVERIFY(f.overlay.startButton()->Busy());
        f.overlay.Start(); // ignored while busy
        // Closes the exam while the check is still open.
        f.overlay.Show(nullptr);
        // A favourable answer, which would have begun the exam had it still been shown.
        pending(false, 0);
        QVERIFY(!f.exam->running());
    }

    void xwaitHeader_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("seconds");
        // Blanks around the number are accepted. A header that is missing, unreadable or negative
        // counts as 0, the value with which startCheck() sees the exam begin.
        QTest::newRow("number") << QByteArray("120") << qint64(120);
        QTest::newRow("blanks") << QByteArray(" 7 ") << qint64(7);
        QTest::newRow("missing") << QByteArray() << qint64(0);
        QTest::newRow("unreadable") << QByteArray("soon") << qint64(0);
        QTest::newRow("negative") << QByteArray("-5") << qint64(0);
    }
    void xwaitHeader() {
        QFETCH(QByteArray, header);
        QFETCH(qint64, seconds);
        QCOMPARE(ExamStartCheck::Wait(header), seconds);
    }

    // Showing the same exam again keeps its state but clears the choices.
    void showAgainClearsChoices() {
        Fixture f(ExamItem(2, 0, 50, 0, false));
        f.overlay.Start();
        f.Choose({0, 2});
        QWidget* page = f.overlay.page();
        f.overlay.Show(f.exam.get());
        // The same page object means that the questions were not built again, so they keep their
        // shuffled places.
        QCOMPARE(f.overlay.page(), page);
        QVERIFY(f.exam->running());
        for (QuestionView* q : f.overlay.questions())
            QCOMPARE(q->chosen(), -1);
        f.overlay.End();
    }

    // The shuffle: every one of the 24 orders equally likely (chi-square,
    // 23 degrees of freedom, 0.1 % critical value 49.73) from a seeded source.
    void shuffleIsUniform() {
        // A fixed seed gives the same 48000 draws on each run, so the verdict cannot change from
        // one run to the next.
        QRandomGenerator rng(20261215);
        std::map<std::array<int, 4>, int> counts;
        const int draws = 48000;
        for (int i = 0; i < draws; ++i)
            ++counts[QuestionView::Shuffle(rng)];
        QCOMPARE(int(counts.size()), 24);
        // Each order is expected 2000 times.
        const double expected = draws / 24.0;
        double chi2 = 0;
        for (const auto& c : counts) {
            auto sorted = c.first;
            // Each drawn order must hold the numbers 0 to 3 exactly once. The key is copied for
            // sorting, as keys of a map are constant.
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(sorted, (std::array<int, 4>{{0, 1, 2, 3}}));
            // An order drawn 2040 times, for example, adds 40 * 40 / 2000 = 0.8 to the sum.
            chi2 += (c.second - expected) * (c.second - expected) / expected;
        }
        QVERIFY2(chi2 < 49.73, qPrintable(QStringLiteral("chi-square %1").arg(chi2)));
    }

    // Options land in their places; a fifth option has no place.
    void optionGrid() {
        // Two generators with the same seed yield the same numbers, so shuffling with the copy
        // predicts the order the widget draws from the first. This holds as long as the shuffle is
        // the first thing the widget draws.
        QRandomGenerator rng(7);
        QRandomGenerator copy(7);
        const auto places = QuestionView::Shuffle(copy);
        const QJsonObject q{{"_id", QuestionId(1)},
                            {"desc", "<b>Pick</b>"},
                            {"opts", QJsonArray{"zero", "one", "two", "three", "four"}}};
        QuestionView w(3, q, m_dir.path(), nullptr, &rng);
        QCOMPARE(w.places(), places);
        // Five options were given, but the grid has four places, so "four" gets no button.
        QCOMPARE(w.buttons()->buttons().size(), 4);
        auto* grid = qobject_cast<QGridLayout*>(w.findChild<QWidget*>("answers")->layout());
        for (int k = 0; k < 4; ++k) {
            // places[k] is the cell of option k, counted row by row in two columns: place 3 is row
            // 1, column 1.
            QLayoutItem* item = grid->itemAtPosition(places[k] / 2, places[k] % 2);
            QVERIFY(item && item->widget());
            // A cell holds a container with the button inside, and that button must carry the
            // option's own index as its id.
            QCOMPARE(item->widget()->findChild<QAbstractButton*>(), w.buttons()->button(k));
        }
        // The name "answer" belongs to option 0 wherever it landed. The green style after a pass
        // depends on that name.
        QCOMPARE(w.findChild<QLabel*>("answer")->text(), QStringLiteral("zero"));
        // The tags of the description are removed, and the number passed to the constructor is put
        // in front.
        QCOMPARE(w.text()->text(), QStringLiteral("3. Pick"));
        QCOMPARE(w.id(), CourseModel::ItemId(QuestionId(1)));
        QVERIFY(!w.image());
        // No "opts": nothing to choose.
        QuestionView bare(1, QJsonObject{{"_id", QuestionId(2)}}, m_dir.path());
        QVERIFY(bare.buttons()->buttons().isEmpty());
        QCOMPARE(bare.chosen(), -1);
    }

    // Tab and a screen reader take the options as they stand on the page: in
    // every question the focus chain runs row by row, each row in the
    // interface's reading direction, and so it does not always reach the
    // correct option first.
    void focusFollowsPlaces_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("English") << true;
        QTest::newRow("Farsi") << false;
    }
    void focusFollowsPlaces() {
        QFETCH(bool, english);
        Interface(english);
        Fixture f(ExamItem(12, 0, 50, 0, false));
        // Positions on screen and the focus order are examined, so this overlay really has to be
        // shown.
        f.overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.overlay));
        f.overlay.Start();
        QVERIFY(f.exam->running());
        // Lets pending layout requests run, so that the positions read below are final.
        QCoreApplication::processEvents();
        int correctFirst = 0;
        for (QuestionView* q : f.overlay.questions()) {
            QVector<QAbstractButton*> chain;
            // The focus chain is a ring through the whole window: the walk starts at the question,
            // ends on returning to it and keeps only buttons inside it.
            for (QWidget* w = q->nextInFocusChain(); w && w != q; w = w->nextInFocusChain())
                if (auto* b = qobject_cast<QAbstractButton*>(w); b && q->isAncestorOf(b)) chain << b;
            QCOMPARE(chain.size(), 4);
            // On screen: top to bottom, then from the side reading begins.
            QVector<QAbstractButton*> screen = chain;
            // Takes the corner of the option's container, since that is what the grid places.
            const auto at = [](QAbstractButton* b) { return b->parentWidget()->mapToGlobal(QPoint()); };
            // Rows come first; within a row the order runs from left to right in English and from
            // right to left in Farsi.
            std::sort(screen.begin(), screen.end(), [&](QAbstractButton* a, QAbstractButton* b) {
                if (at(a).y() != at(b).y()) return at(a).y() < at(b).y();
                return english ? at(a).x() < at(b).x() : at(a).x() > at(b).x();
            });
            QCOMPARE(chain, screen);
            // Id 0 is the correct option, so this counts the questions where Tab would reveal it
            // by reaching it first.
            if (q->buttons()->id(chain.first()) == 0) ++correctFirst;
        }
        // With uniform shuffles all 12 questions have the correct option first once in 4 to the
        // power of 12 runs, about 17 million, so chance hardly ever fails this check.
        QVERIFY2(correctFirst < f.overlay.questions().size(),
                 "Tab reaches the correct option first in every question");
    }

    // A click on an option's text chooses that option; a drag that starts on
    // the text (the page's kinetic scroll) chooses nothing.
    void optionTextChooses() {
        const QJsonObject q{
            {"_id", QuestionId(1)}, {"desc", "Pick"}, {"opts", QJsonArray{"zero", "one", "two"}}};
        QuestionView w(1, q, m_dir.path());
        w.resize(600, 200);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A label belongs to option k when it shares its parent with button k.
        auto label = [&w](int k) {
            QLabel* found = nullptr;
            for (QLabel* l : w.findChildren<QLabel*>())
                if (l->parentWidget() == w.buttons()->button(k)->parentWidget()) found = l;
            return found;
        };
        // This order makes each click change the choice, and it leaves option 1 chosen for the
        // drag below.
        for (int k : {2, 0, 1}) {
            QLabel* text = label(k);
            QVERIFY(text && text->isVisible() && text->width() > 0);
            QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, text->rect().center());
            QCOMPARE(w.chosen(), k);
        }
        QLabel* text = label(2);
        // The press and the release lie 40 pixels apart on the text of option 2. Had this counted
        // as a click, the choice would have moved from 1 to 2.
        QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, QPoint(5 + 40, 5));
        QCOMPARE(w.chosen(), 1);
    }

    // The overlay speaks the interface's language and lays itself out in its
    // direction; questions and options are plain text in their own direction.
    void interfaceLanguage_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QString>("retake");
        QTest::newRow("English") << true
                                 << QStringList{"Prerequisite of the following content",
                                                "Minimum correct: 60%", "Duration: 1 minute",
                                                "Retake: 2 minutes"}
                                 << "› 1 of 4 answers correct, the minimum mark was not reached."
                                 << "› Retake the exam after: 2:0";
        QTest::newRow("Farsi") << false
                               << QStringList{"پیش نیاز مطالب بعدی", "حداقل درصد صحیح: 60",
                                              "مدت آزمون: 1 دقیقه", "شرکت مجدد: 2 دقیقه"}
                               << "› پاسخ صحیح به 1 از 4 سوال، حداقل نمره کسب نشد."
                               << "› شرکت مجدد در آزمون پس از: 2:0";
    }
    void interfaceLanguage() {
        QFETCH(bool, english);
        QFETCH(QStringList, badges);
        QFETCH(QString, failed);
        QFETCH(QString, retake);
        Interface(english);
        // One minute, mark 60, a wait of two minutes, offline and a prerequisite, so four badges
        // appear and a failure starts a countdown.
        QJsonObject item = ExamItem(4, 1, 60, 2, false, true);
        QJsonArray questions = item["items"].toArray();
        // The second text has a bare "<" that opens no tag and must survive. In the last one the
        // tags go while the escaped "&lt;video&gt;" becomes readable text.
        const QStringList texts = {"<p>What moves in the welcome video?</p>",
                                   "Is a < b when a = 1 and b = 2?", "<p>کدام تصویر است؟</p>",
                                   "<p>&lt;video&gt; or <b>audio</b>?</p>"};
        for (int i = 0; i < 4; ++i) {
            // JSON arrays and objects are copied by value, so the changed question is written back
            // into the array, and the array into the item after the loop.
            QJsonObject q = questions[i].toObject();
            q["desc"] = texts[i];
            q["opts"] = QJsonArray{i == 1 ? "a < b" : "right", "wrong a", "wrong b", "wrong c"};
            questions[i] = q;
        }
        item["items"] = questions;
        Fixture f(item);
        QCOMPARE(f.overlay.layoutDirection(), english ? Qt::LeftToRight : Qt::RightToLeft);
        QVERIFY(f.overlay.badges());
        const QString shown = f.overlay.badges()->text();
        // The blank in front and the closing tag behind make sure the badge reads exactly so, with
        // nothing added at its end.
        for (const QString& b : badges)
            QVERIFY2(shown.contains(QLatin1Char(' ') + b + "</span>"), qPrintable(shown));
        // The invisible mark that sets the direction of the badge line: U+200E for left to right,
        // U+200F for right to left.
        QVERIFY(shown.contains(english ? QChar(0x200E) : QChar(0x200F)));

        // Each question reads in its own direction, numbered at its start.
        const QStringList lines = {"1. What moves in the welcome video?", "2. Is a < b when a = 1 and b = 2?",
                                   "3. کدام تصویر است؟", "4. <video> or audio?"};
        // The direction comes from the text and not from the interface: the Farsi question reads
        // right to left in both rows of this test.
        const QVector<Qt::LayoutDirection> directions = {Qt::LeftToRight, Qt::LeftToRight, Qt::RightToLeft,
                                                         Qt::LeftToRight};
        for (int i = 0; i < 4; ++i) {
            QLabel* text = f.overlay.questions()[i]->text();
            QCOMPARE(text->text(), lines[i]);
            QCOMPARE(text->textFormat(), Qt::PlainText);
            QCOMPARE(text->layoutDirection(), directions[i]);
        }
        // An option is shown as written.
        auto* option = qobject_cast<QLabel*>(f.overlay.questions()[1]->findChild<QLabel*>("answer"));
        QVERIFY(option);
        QCOMPARE(option->text(), QStringLiteral("a < b"));
        QCOMPARE(option->textFormat(), Qt::PlainText);
        QCOMPARE(option->layoutDirection(), Qt::LeftToRight);

        // One right of four is 25 percent against a mark of 60, so the exam fails and the wait of
        // two minutes begins at "2:0".
        f.Attempt({0, 1, 1, -1});
        QCOMPARE(f.overlay.result()->text().contains(failed), true);
        QCOMPARE(f.overlay.retakeNotice()->text(), retake);
        // The fixed notices are in the interface's language too.
        f.overlay.timeOver()->setVisible(true);
        QCOMPARE(f.overlay.timeOver()->text(), english ? QStringLiteral("› The exam time is over.")
                                                       : QStringLiteral("› زمان آزمون پایان یافت."));
        QCOMPARE(f.overlay.networkError()->text(), english
                                                       ? QStringLiteral("› Could not connect to the server.")
                                                       : QStringLiteral("› ارتباط با سرور برقرار نشد."));
    }

    // English badges say one minute, one hour, one day in the singular.
    void englishWaitTexts() {
        // init() has just installed Farsi, so the switch has to come before any text is asked for.
        Interface(true);
        QCOMPARE(ExamOverlay::WaitText(1), QStringLiteral("1 minute"));
        // The limits between the units are those of waitText(): 60 is still given in minutes, 61
        // as one hour.
        QCOMPARE(ExamOverlay::WaitText(60), QStringLiteral("60 minutes"));
        QCOMPARE(ExamOverlay::WaitText(61), QStringLiteral("1 hour"));
        QCOMPARE(ExamOverlay::WaitText(90), QStringLiteral("2 hours"));
        QCOMPARE(ExamOverlay::WaitText(1441), QStringLiteral("1 day"));
        QCOMPARE(ExamOverlay::WaitText(5000), QStringLiteral("3 days"));
        ExamSettings s;
        s.time = 30;
        QVERIFY(ExamOverlay::Badges(s, true, false).contains(QStringLiteral("\uE004 Passed</span>")));
        QVERIFY(ExamOverlay::Badges(s, true, false).contains(QStringLiteral("\uE000 Duration: 30 minutes</span>")));
    }

    void questionPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pictureWidth");
        // Names are taken relative to the data folder. A width of 0 stands for no picture, and it
        // is expected as soon as a name points outside that folder.
        QTest::newRow("in data") << "q.png" << 200;
        QTest::newRow("leaves data") << "../outside.png" << 0;
        QTest::newRow("absolute") << "/tmp/q.png" << 0;
        QTest::newRow("missing") << "none.png" << 0;
    }
    void questionPicture() {
        QFETCH(QString, name);
        QFETCH(int, pictureWidth);
        QDir(m_dir.path()).mkpath("data");
        const QString data = m_dir.filePath("data");
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(data + "/q.png"));
        // A valid picture does exist one level up, so the width of 0 for "../outside.png" comes
        // from the refused path and not from a missing file.
        QVERIFY(picture.save(m_dir.filePath("outside.png")));
        QuestionView w(1, QJsonObject{{"_id", QuestionId(1)}, {"img", name}, {"opts", QJsonArray{"a"}}}, data);
        // The picture widget is created whenever the question names a picture, even if none could
        // be loaded.
        QVERIFY(w.image());
        QCOMPARE(w.image()->objectName(), QStringLiteral("image"));
        QCOMPARE(w.image()->pictureWidth(), pictureWidth);
        // The picture keeps its proportions at any width; an empty one keeps its height.
        FittedPicture image(pictureWidth ? data + "/q.png" : m_dir.filePath("none.png"));
        // A hidden widget receives its resize events only when it is shown, so it is shown before
        // the sizes are tried.
        image.show();
        image.resize(300, 10);
        // The picture is 200 by 100, so a width of 300 needs a height of 150, and a width of 100
        // below needs 50. Without a picture there are no proportions to follow, and the height of
        // 10 stays.
        QCOMPARE(image.height(), pictureWidth ? 150 : 10);
        if (pictureWidth) {
            image.resize(100, 150);
            QCOMPARE(image.height(), 50);
        }
    }
};

// As in the other test, the moc include must follow the class, because Q_OBJECT is used in this
// source file.
TARSILO_TEST_MAIN(TestExam)
#include "tst_exam.moc"
