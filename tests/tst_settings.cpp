// The settings page against the real configs table: every control writes its
// key (and a fresh load reads the same value), the night window's From/Till
// rules and what reaches the download queue, a vanished audio device, the
// buffer slider written on release, the language and reset dialogs, the help
// address. Controls are clicked at their visible place through the window.
#include "app/Startup.h"
#include "app/StyleSheet.h"
#include "app/WDialog.h"
#include "course/BButton.h"
#include "downloads/SDownloads.h"
#include "platform/Platform.h"
#include "settings/SSettings.h"
#include "store/AppGlobals.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/WSlider.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

#include <memory>

namespace {
// Records what the page asks of the desktop instead of doing it.
class RecordingPlatform : public Platform {
public:
    RecordingPlatform() { m_previous = Platform::setInstance(this); }
    ~RecordingPlatform() override { Platform::setInstance(m_previous); }
    QString DataFolder() override { return {}; }
    void KeepAwake(bool) override {}
    void MediaState(const QString&, bool) override {}
    void Topmost(QWidget*, bool) override {}
    bool Open(const QUrl& url) override {
        opened << url.toString();
        return true;
    }
    bool Restart() override {
        ++restarts;
        return true;
    }
    QStringList opened;
    int restarts = 0;

private:
    Platform* m_previous = nullptr;
};

// The stored text of a configs row; a null array when there is none.
QByteArray Stored(const QString& key) {
    QSqlQuery q;
    q.prepare("SELECT val FROM configs WHERE key=?");
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toByteArray() : QByteArray();
}

void Store(const QString& key, const QByteArray& val) {
    Settings::instance()->Write(key, val);
}

// The global centre of w, checked to be where the pointer would find it.
// Check boxes and radio buttons take clicks on their indicator and text only,
// which sit at their start; other widgets at their centre.
QPoint ClickPoint(QWidget* w) {
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        const int x = qMin(w->width(), w->sizeHint().width()) / 2;
        return QPoint(w->isLeftToRight() ? x : w->width() - x, w->height() / 2);
    }
    return w->rect().center();
}

QPoint VisibleCentre(QWidget* w) {
    const QPoint global = w->mapToGlobal(ClickPoint(w));
    QWidget* hit = QApplication::widgetAt(global);
    if (!(w->width() > 0 && w->height() > 0 && w->isVisible())) qWarning() << w << "has no visible size";
    if (!(hit == w || w->isAncestorOf(hit))) qWarning() << w << "is covered by" << hit;
    return global;
}

bool Hits(QWidget* w) {
    const QPoint global = w->mapToGlobal(ClickPoint(w));
    QWidget* hit = QApplication::widgetAt(global);
    return w->isVisible() && w->width() > 0 && w->height() > 0 && (hit == w || w->isAncestorOf(hit));
}

// A left click at w's centre, delivered through its top-level window.
void Click(QWidget* w) {
    QWidget* top = w->window();
    const QPoint global = VisibleCentre(w);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, top->mapFromGlobal(global));
}

// Opens the drop-down with a click and clicks the item with the text in its list.
bool Choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index < 0 || !Hits(combo)) return false;
    Click(combo);
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, 2000)) return false;
    const QModelIndex item = view->model()->index(index, combo->modelColumn());
    view->scrollTo(item, QAbstractItemView::PositionAtCenter);
    QTest::qWait(20);
    QWidget* popup = view->window();
    const QPoint global = view->viewport()->mapToGlobal(view->visualRect(item).center());
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, popup->mapFromGlobal(global));
    const bool closed = QTest::qWaitFor([&] { return !view->isVisible(); }, 2000);
    if (combo->currentText() != text)
        qWarning() << "chose" << combo->currentText() << "for" << text << "popup" << popup->geometry() << "item"
                   << global << QApplication::widgetAt(global);
    return closed && combo->currentText() == text;
}

// Scrolls the page so that w is in view (the page is taller than the panel).
void Reveal(SSettings* page, QWidget* w) {
    page->scrollArea()->ensureWidgetVisible(w, 10, 40);
    QTest::qWait(10);
}

WDialog* OpenDialog(QWidget* top) {
    WDialog* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (WDialog* d : top->findChildren<WDialog*>())
                if (d->isVisible()) dialog = d;
            return dialog != nullptr;
        },
        2000);
    return dialog;
}

QPushButton* DialogButton(WDialog* dialog, const QString& caption) {
    for (QPushButton* b : dialog->buttons()->findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pageShowsStoredValues();
    void controlsWriteKeys_data();
    void controlsWriteKeys();
    void nightWindow_data();
    void nightWindow();
    void vanishedDeviceKeepsKey();
    void bufferWrittenOnRelease();
    void helpOpensSettingsPage();
    void languageChangeOffersRestart_data();
    void languageChangeOffersRestart();
    void resetAsksFirst();

private:
    // Builds the page in a panel-sized window, as the side panel shows it.
    SSettings* Page(SDownloads* downloads = nullptr);

    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<RecordingPlatform> m_platform;
    std::unique_ptr<QWidget> m_host;
};

void TestSettings::initTestCase() {
    QVERIFY(Database::Open(m_dir.filePath("data")));
    m_settings = std::make_unique<Settings>();
    Settings::setInstance(m_settings.get());
    m_platform = std::make_unique<RecordingPlatform>();
    qApp->setStyleSheet(StyleSheet::Build());
    siteBase = MakeSiteBase("www.tarsilo.test", "English");
}

void TestSettings::init() {
    QSqlQuery q;
    QVERIFY(q.exec("DELETE FROM configs WHERE key <> 'ver'"));
    m_settings->Load();
    m_settings->SetLanguage("English");
    m_settings->ltr = true;
    m_platform->opened.clear();
    m_platform->restarts = 0;
}

void TestSettings::cleanup() {
    m_host.reset();
}

SSettings* TestSettings::Page(SDownloads* downloads) {
    m_host = std::make_unique<QWidget>();
    m_host->setObjectName("side");
    auto* layout = new QVBoxLayout(m_host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new SSettings(downloads, m_host.get());
    layout->addWidget(page);
    page->show();
    m_host->resize(350, 560);
    m_host->move(20, 20);
    m_host->show();
    if (!QTest::qWaitForWindowExposed(m_host.get())) qWarning("the page's window was not exposed");
    return page;
}

void TestSettings::pageShowsStoredValues() {
    Store("pcont", "0");
    Store("ppause", "1");
    Store("pcache", "7");
    Store("vgpu", "1");
    Store("vquality", "2");
    Store("asample", "Int32");
    Store("arate", "22050");
    Store("amono", "1");
    Store("dlfrom", "22");
    Store("dltill", "24");
    m_settings->Load();
    SSettings* page = Page();
    QCOMPARE(page->language()->currentText(), QString("English"));
    QCOMPARE(page->language()->count(), SSettings::Languages().size());
    QVERIFY(!page->continuePlayback()->isChecked());
    QVERIFY(page->pauseOnFocus()->isChecked());
    QCOMPARE(page->buffer()->value(), 7);
    QCOMPARE(page->bufferLabel()->text(), QString("Buffer 7MB"));
    QVERIFY(page->gpu()->isChecked());
    QVERIFY(page->quality(2)->isChecked() && !page->quality(1)->isChecked());
    QCOMPARE(page->sampleType()->currentText(), QString("Int32"));
    QCOMPARE(page->sampleRate()->currentText(), QString("22050"));
    QVERIFY(page->mono()->isChecked() && !page->amplify()->isChecked());
    QCOMPARE(page->from()->currentText(), QString("22"));
    QCOMPARE(page->till()->currentText(), QString("24"));
    QCOMPARE(page->device()->itemText(0), QString("Default Output Device"));
    QVERIFY(!SSettings::OutputDevices().contains("default"));

    // Texts of the page and its order: sections first in each group, the
    // reset button last before the spacer.
    QStringList sections;
    for (QLabel* l : page->findChildren<QLabel*>("sect")) sections << l->text();
    QCOMPARE(sections, QStringList({"General Settings", "Night Download", "Network Settings", "Video Settings",
                                    "Audio Settings"}));
    QCOMPARE(page->title()->text(), QString("Settings"));
    QCOMPARE(page->helpButton()->toolTip(), QString("Settings Help"));
    QCOMPARE(page->resetButton()->text(), QString("Reset Application Database"));
    QCOMPARE(page->resetButton()->objectName(), QString("reset"));
    QVERIFY(page->from()->geometry().top() < page->till()->geometry().top());
    QVERIFY(page->till()->geometry().top() < page->buffer()->geometry().top());
    QVERIFY(page->amplify()->geometry().top() < page->resetButton()->geometry().top());
}

void TestSettings::controlsWriteKeys_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("choice"); // item text for drop-downs
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("continue playback off") << "pcont" << "" << "pcont" << QByteArray("0");
    QTest::newRow("pause on focus on") << "ppause" << "" << "ppause" << QByteArray("1");
    QTest::newRow("low complexity on") << "vlow" << "" << "vlow" << QByteArray("1");
    QTest::newRow("GPU on") << "vgpu" << "" << "vgpu" << QByteArray("1");
    QTest::newRow("quality Medium") << "quality2" << "" << "vquality" << QByteArray("2");
    QTest::newRow("quality Low") << "quality3" << "" << "vquality" << QByteArray("3");
    QTest::newRow("mono on") << "amono" << "" << "amono" << QByteArray("1");
    QTest::newRow("amplify on") << "aamp" << "" << "aamp" << QByteArray("1");
    QTest::newRow("sample type Float") << "asample" << "Float" << "asample" << QByteArray("Float");
    QTest::newRow("sample type UInt8") << "asample" << "UInt8" << "asample" << QByteArray("UInt8");
    QTest::newRow("sample rate 44100") << "arate" << "44100" << "arate" << QByteArray("44100");
    QTest::newRow("sample rate 8000") << "arate" << "8000" << "arate" << QByteArray("8000");
    QTest::newRow("From 3") << "dlfrom" << "3" << "dlfrom" << QByteArray("3");
    QTest::newRow("language Farsi") << "plang" << "Farsi" << "plang" << QByteArray("Farsi");
    const QStringList devices = SSettings::OutputDevices();
    if (devices.size() > 1)
        QTest::newRow("device") << "adevice" << devices.at(1) << "adevice" << devices.at(1).toUtf8();
}

void TestSettings::controlsWriteKeys() {
    QFETCH(QString, control);
    QFETCH(QString, choice);
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);
    SSettings* page = Page();
    const QHash<QString, QWidget*> buttons{
        {"pcont", page->continuePlayback()}, {"ppause", page->pauseOnFocus()}, {"vlow", page->lowComplexity()},
        {"vgpu", page->gpu()},                {"quality2", page->quality(2)},   {"quality3", page->quality(3)},
        {"amono", page->mono()},              {"aamp", page->amplify()}};
    const QHash<QString, QComboBox*> combos{{"asample", page->sampleType()}, {"arate", page->sampleRate()},
                                            {"dlfrom", page->from()},        {"plang", page->language()},
                                            {"adevice", page->device()}};
    if (key != "plang") QVERIFY(Stored(key).isNull());
    if (buttons.contains(control)) {
        Reveal(page, buttons[control]);
        QVERIFY(Hits(buttons[control]));
        Click(buttons[control]);
    } else {
        Reveal(page, combos[control]);
        QVERIFY2(Choose(combos[control], choice), qPrintable(choice));
    }
    QTRY_COMPARE(Stored(key), stored);

    // The shared record holds the same value a fresh load reads: the readers
    // (decoder, byte source, window) read the record.
    Settings fresh;
    const auto fields = [](const Settings& s) {
        return QVariantList{s.plang, s.pcont, s.ppause, s.pcache, s.dlfrom, s.dltill, s.vlow,  s.vgpu,
                            s.vquality, s.adevice, s.arate, s.asample, s.amono != 0, s.aamp != 0};
    };
    QCOMPARE(fields(*m_settings), fields(fresh));
    // A language change asks about restarting; close the question.
    if (WDialog* d = OpenDialog(m_host.get())) d->close();
}

void TestSettings::nightWindow_data() {
    QTest::addColumn<int>("storedFrom");
    QTest::addColumn<int>("storedTill");
    QTest::addColumn<QString>("choose"); // From choice, empty for none
    QTest::addColumn<QString>("shownTill");
    QTest::addColumn<QStringList>("tillItems");
    QTest::addColumn<bool>("tillEnabled");
    QTest::addColumn<int>("dltill");
    QTest::addColumn<QPoint>("initial"); // SetWindow while the page is built
    QTest::addColumn<QPoint>("window");  // the last SetWindow

    const QStringList off{"Off"};
    QTest::newRow("off at start") << -1 << 0 << "" << "Off" << off << false << 0 << QPoint(-1, 0) << QPoint(-1, 0);
    QTest::newRow("stored 1 to 5 at start")
        << 1 << 5 << "" << "5" << QStringList{"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14",
                                              "15", "16", "17", "18", "19", "20", "21", "22", "23", "24"}
        << true << 5 << QPoint(1, 5) << QPoint(1, 5);
    QTest::newRow("From 22 over Till 6") << -1 << 6 << "22" << "23" << QStringList{"23", "24"} << true << 23
                                         << QPoint(-1, 0) << QPoint(22, 23);
    QTest::newRow("From 5 keeps Till 24") << -1 << 24 << "5" << "24" << QStringList() << true << 24
                                          << QPoint(-1, 0) << QPoint(5, 24);
    QTest::newRow("Off keeps Till") << 20 << 22 << "Off" << "22" << QStringList{"21", "22", "23", "24"} << false
                                    << 22 << QPoint(20, 22) << QPoint(-1, 0);
    QTest::newRow("hour no day has") << 31 << 32 << "" << "Off" << off << false << 32 << QPoint(-1, 0) << QPoint(-1, 0);
}

void TestSettings::nightWindow() {
    QFETCH(int, storedFrom);
    QFETCH(int, storedTill);
    QFETCH(QString, choose);
    QFETCH(QString, shownTill);
    QFETCH(QStringList, tillItems);
    QFETCH(bool, tillEnabled);
    QFETCH(int, dltill);
    QFETCH(QPoint, initial);
    QFETCH(QPoint, window);
    Store("dlfrom", QByteArray::number(storedFrom));
    Store("dltill", QByteArray::number(storedTill));
    m_settings->Load();

    SDownloads downloads;
    SSettings* page = Page(&downloads);
    // Building the page applied the stored window.
    QCOMPARE(QPoint(downloads.from(), downloads.till()), initial);
    QSignalSpy spy(page, &SSettings::Window);
    if (!choose.isEmpty()) {
        Reveal(page, page->from());
        QVERIFY(Choose(page->from(), choose));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(QPoint(spy.last().at(0).toInt(), spy.last().at(1).toInt()), window);
    }
    QCOMPARE(QPoint(downloads.from(), downloads.till()), window);
    QCOMPARE(page->till()->currentText(), shownTill);
    QCOMPARE(page->till()->isEnabled(), tillEnabled);
    if (!tillItems.isEmpty()) {
        QStringList items;
        for (int i = 0; i < page->till()->count(); ++i) items << page->till()->itemText(i);
        QCOMPARE(items, tillItems);
    }
    QCOMPARE(m_settings->dltill, dltill);
    if (!choose.isEmpty() || storedFrom >= 0) QCOMPARE(Stored("dltill"), QByteArray::number(dltill));

    // Till chosen by the user goes to the queue with the From in effect.
    if (tillEnabled && page->till()->count() > 1) {
        QComboBox* till = page->till();
        const QString last = till->itemText(till->currentIndex() == 0 ? till->count() - 1 : 0);
        spy.clear();
        Reveal(page, page->till());
        QVERIFY(Choose(page->till(), last));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.last().at(0).toInt(), window.x());
        QCOMPARE(spy.last().at(1).toInt(), last.toInt());
        QCOMPARE(Stored("dltill"), last.toUtf8());
    }
}

void TestSettings::vanishedDeviceKeepsKey() {
    Store("adevice", "Headphones That Left");
    m_settings->Load();
    SSettings* page = Page();
    QCOMPARE(page->device()->currentText(), QString("Default Output Device"));
    QCOMPARE(m_settings->adevice, QString("Headphones That Left"));
    QCOMPARE(Stored("adevice"), QByteArray("Headphones That Left"));
    // Other changes leave it alone too.
    Reveal(page, page->mono());
    Click(page->mono());
    QTRY_COMPARE(Stored("amono"), QByteArray("1"));
    QCOMPARE(Stored("adevice"), QByteArray("Headphones That Left"));
}

void TestSettings::bufferWrittenOnRelease() {
    SSettings* page = Page();
    WSlider* slider = page->buffer();
    Reveal(page, slider);
    QVERIFY(Hits(slider));
    QCOMPARE(page->bufferLabel()->text(), QString("Buffer 2MB"));
    QWidget* top = slider->window();
    QWindow* window = top->windowHandle();
    const auto at = [&](double fraction) {
        return top->mapFromGlobal(slider->mapToGlobal(QPoint(int(slider->width() * fraction), slider->height() / 2)));
    };
    // Press near the start, drag to the middle: the label follows, nothing is stored.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(0.1));
    QTest::mouseMove(window, at(0.3));
    QTest::mouseMove(window, at(0.5));
    QTRY_VERIFY(slider->value() > 40 && slider->value() < 60);
    const int moved = slider->value();
    QCOMPARE(page->bufferLabel()->text(), QString("Buffer %1MB").arg(moved));
    QCOMPARE(m_settings->pcache, 2);
    QVERIFY(Stored("pcache").isNull());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(0.5));
    QTRY_COMPARE(Stored("pcache"), QByteArray::number(moved));
    QCOMPARE(m_settings->pcache, moved);
}

void TestSettings::helpOpensSettingsPage() {
    SSettings* page = Page();
    QVERIFY(Hits(page->helpButton()));
    Click(page->helpButton());
    QTRY_COMPARE(m_platform->opened, QStringList{"https://www.tarsilo.test/en/player/help/setting"});
}

void TestSettings::languageChangeOffersRestart_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("restarts");
    QTest::newRow("Later") << "Later" << 0;
    QTest::newRow("Restart") << "Restart" << 1;
}

void TestSettings::languageChangeOffersRestart() {
    QFETCH(QString, button);
    QFETCH(int, restarts);
    SSettings* page = Page();
    QVERIFY(Choose(page->language(), "Farsi"));
    QCOMPARE(Stored("plang"), QByteArray("Farsi"));
    WDialog* dialog = OpenDialog(m_host.get());
    QVERIFY(dialog);
    QCOMPARE(qobject_cast<QLabel*>(dialog->body())->text(), QString("<div>Language Change Restart.</div>"));
    QPushButton* b = DialogButton(dialog, button);
    QVERIFY(b);
    QVERIFY(DialogButton(dialog, button == "Later" ? "Restart" : "Later"));
    QVERIFY(Hits(b));
    Click(b);
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(m_platform->restarts, restarts);
    QCOMPARE(m_settings->plang, QString("Farsi")); // stored whichever way
}

// Last: the reset deletes the database file.
void TestSettings::resetAsksFirst() {
    SSettings* page = Page();
    Reveal(page, page->resetButton());
    Click(page->resetButton());
    WDialog* dialog = OpenDialog(m_host.get());
    QVERIFY(dialog);
    QVERIFY(qobject_cast<QLabel*>(dialog->body())->text().contains("Resetting the program deletes all registered courses"));
    Click(DialogButton(dialog, "Cancel"));
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(m_platform->restarts, 0);
    const QString file = Database::Folder() + "/vl5.db";
    QVERIFY(QFile::exists(file));

    Click(page->resetButton());
    dialog = OpenDialog(m_host.get());
    QVERIFY(dialog);
    QPushButton* reset = DialogButton(dialog, "Reset DB");
    QVERIFY(reset && Hits(reset));
    Click(reset);
    QTRY_COMPARE(m_platform->restarts, 1);
    QVERIFY(!QFile::exists(file));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName("Tarsilo");
    // English, as a user who chose it sees the page.
    QTranslator english;
    if (!Startup::LoadTranslation(english, "English")) qWarning("no English translation");
    QCoreApplication::installTranslator(&english);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings.moc"
