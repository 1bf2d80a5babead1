// The four embedded translations: every key of resources/translations/keys.tsv
// is present in each of them under its context, every key the product's code
// looks up has a finished translation in each of them, the layout direction
// key says what the pages must do, placeholders and markup survive
// translation, and the translator finds the resources under the name start-up
// gives it.


#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Key {
    QString context;
    QString source;
};

const QString kTranslations = QStringLiteral(TARSILO_SOURCE_DIR "/resources/translations/");

// Keys that have no English sentence: the English interface shows the key.
// None: every text the user sees is a sentence of its language.
const QSet<QString> kNoEnglish = {};

// The product's source folders (tools, tests and benchmarks are not shown to users).
const QStringList kProductFolders = {"platform",  "store",  "model", "widgets",  "media", "net",
                                     "downloads", "course", "view",  "settings", "app"};

// A C++ string literal's text ("\"" and "\\" and "\n" undone).
QString unescape(const QString& literal) {
    QString out;
    for (int i = 0; i < literal.size(); ++i) {
        QChar c = literal.at(i);
        if (c == QLatin1Char('\\') && i + 1 < literal.size()) {
            c = literal.at(++i);
            if (c == QLatin1Char('n')) c = QLatin1Char('\n');
        }
        out += c;
    }
    return out;
}

struct Use {
    Key key;
    QString where; // file:line
};

// Every translation lookup in the product's sources: tr("key") (in the
// context of the file's class, or of the class it is called on) and
// QCoreApplication::translate("context", "key"). A lookup whose key is not a
// string literal cannot be checked and is returned with an empty key.
QVector<Use> usedKeys() {
    static const QString lit = QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"");
    static const QRegularExpression trCall(QStringLiteral("(?:\\b(\\w+)::|\\b)tr\\(\\s*(") + lit +
                                           QStringLiteral(")?"));
    static const QRegularExpression translateCall(
        QStringLiteral("\\bQ(?:Core|Gui|)Application::translate\\(\\s*(") + lit +
        QStringLiteral("\\s*,\\s*") + lit + QStringLiteral(")?"));
    QVector<Use> uses;
    for (const QString& folder : kProductFolders) {
        QDirIterator it(QStringLiteral(TARSILO_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString fileClass = QFileInfo(path).completeBaseName();
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (int n = 0; n < lines.size(); ++n) {
                const QString& line = lines[n];
                if (line.trimmed().startsWith(QLatin1String("//"))) continue;
                const QString where = folder + QLatin1Char('/') + QFileInfo(path).fileName() +
                                      QLatin1Char(':') + QString::number(n + 1);
                auto m = trCall.globalMatch(line);
                while (m.hasNext()) {
                    const auto hit = m.next();
                    const QString context = hit.captured(1).isEmpty() ? fileClass : hit.captured(1);
                    uses.push_back(
                        {{context, hit.captured(2).isEmpty() ? QString() : unescape(hit.captured(3))},
                         where});
                }
                auto t = translateCall.globalMatch(line);
                while (t.hasNext()) {
                    const auto hit = t.next();
                    uses.push_back({{unescape(hit.captured(2)), unescape(hit.captured(3))}, where});
                }
            }
        }
    }
    return uses;
}

// context|source -> the translation, for the finished messages of a .ts file.
QHash<QString, QString> finishedTranslations(const QString& language, QString* error) {
    QHash<QString, QString> out;
    QFile f(kTranslations + language + QStringLiteral(".ts"));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return out;
    }
    QXmlStreamReader xml(&f);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString text = xml.readElementText();
            if (type.isEmpty() && !text.trimmed().isEmpty())
                out.insert(context + QLatin1Char('|') + source, text);
        }
    }
    if (xml.hasError()) *error = xml.errorString();
    return out;
}


QString id(const Key &k) { return k.context + QLatin1Char('|') + k.source; }

// "context<TAB>key" per line. Keys are taken as they stand: a trailing space
// is part of the key.
QVector<Key> readKeys()
{
    QVector<Key> keys;
    QFile f(kTranslations + QStringLiteral("keys.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return {};  // a malformed line makes the whole list unusable
        keys.push_back({parts[0], parts[1]});
    }
    return keys;
}

QString translate(const QTranslator &t, const Key &k)
{
    return t.translate(k.context.toUtf8().constData(), k.source.toUtf8().constData());
}

QStringList placeholders(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("%\\d+"));
    QStringList found;
    auto it = re.globalMatch(s);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

QStringList tags(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("<\\s*(/?[A-Za-z][A-Za-z0-9]*)"));
    QStringList found;
    auto it = re.globalMatch(s);
    while (it.hasNext())
        found << it.next().captured(1).toLower();
    return found;
}

bool hasArabicScript(const QString &s)
{
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    }
    return false;
}

QString qmName(const QString &language) { return QStringLiteral(":/qm/") + language + QStringLiteral(".qm"); }

}  // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private:
    QVector<Key> m_keys;

    void addLanguageRows(const QStringList &languages)
    {
        QTest::addColumn<QString>("language");
        for (const QString &l : languages)
            QTest::newRow(qPrintable(l)) << l;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_keys = readKeys();
        QVERIFY2(!m_keys.isEmpty(), "keys.tsv is missing, empty or malformed");
        QSet<QString> seen;
        for (const Key &k : m_keys) {
            QVERIFY2(!seen.contains(id(k)), qPrintable(QStringLiteral("listed twice: ") + id(k)));
            seen.insert(id(k));
        }
    }

    // Start-up asks for ":/qm/<Language>.qm"; the resource has no suffix, so
    // only the translator's fallback to the name without suffix finds it.
    void loadsNameWithSuffix_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << "English"
                                 << "en";
        QTest::newRow("Farsi") << "Farsi"
                               << "fa";
        QTest::newRow("Kurdi") << "Kurdi"
                               << "ckb";
        QTest::newRow("Arabic") << "Arabic"
                                << "ar";
    }
    void loadsNameWithSuffix()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QVERIFY(QFile::exists(QStringLiteral(":/qm/") + language));
        QVERIFY(!QFile::exists(qmName(language)));
        QTranslator t;
        QVERIFY(t.load(qmName(language)));
        QCOMPARE(t.language(), code);
    }

    void unknownLanguageDoesNotLoad()
    {
        QTranslator t;
        QVERIFY(!t.load(qmName(QStringLiteral("Klingon"))));
    }

    // The pages lay themselves out from this key (ltr exactly when it says "ltr").
    void direction_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << "English"
                                 << "ltr";
        QTest::newRow("Farsi") << "Farsi"
                               << "rtl";
        QTest::newRow("Kurdi") << "Kurdi"
                               << "rtl";
        QTest::newRow("Arabic") << "Arabic"
                                << "rtl";
    }
    void direction()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QTranslator t;
        QVERIFY(t.load(qmName(language)));
        QVERIFY(QCoreApplication::installTranslator(&t));
        const QString got = QCoreApplication::translate("QObject", "direction");
        QCoreApplication::removeTranslator(&t);
        QCOMPARE(got, expected);
    }

    // Farsi, Kurdi and Arabic translate every key into their own script; a key
    // left out, left empty or left in English is a fault.
    void everyKeyTranslated_data() { addLanguageRows({"Farsi", "Kurdi", "Arabic"}); }
    void everyKeyTranslated()
    {
        QFETCH(QString, language);
        QTranslator t;
        QVERIFY(t.load(qmName(language)));
        QStringList faults;
        for (const Key &k : m_keys) {
            const QString tr = translate(t, k);
            if (tr.isEmpty())
                faults << id(k) + QStringLiteral(": missing");
            else if (k.source == QLatin1String("direction"))
                continue;  // "ltr" or "rtl", checked above
            else if (tr == k.source || !hasArabicScript(tr))
                faults << id(k) + QStringLiteral(": not translated: ") + tr;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Every text the code looks up is shown to someone: each of the four
    // translation files has a finished translation of it, or the user sees
    // the bare key (or an empty text) in that language.
    void everyUsedKeyFinished_data() { addLanguageRows({"English", "Farsi", "Kurdi", "Arabic"}); }
    void everyUsedKeyFinished() {
        QFETCH(QString, language);
        const QVector<Use> uses = usedKeys();
        QVERIFY2(uses.size() > 50, "the scan found (almost) no translation lookups");
        QString error;
        const QHash<QString, QString> finished = finishedTranslations(language, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList faults;
        for (const Use& u : uses) {
            if (u.key.source.isEmpty())
                faults << u.where + QStringLiteral(": a lookup of something other than a string literal");
            else if (!finished.contains(id(u.key)))
                faults << u.where + QStringLiteral(": no finished translation of ") + id(u.key);
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // English has a sentence for every key except the few that are meant to
    // show as they are; for those, lookup must give the key back unchanged.
    void englishTexts()
    {
        QTranslator t;
        QVERIFY(t.load(qmName(QStringLiteral("English"))));
        QStringList faults;
        for (const Key &k : m_keys) {
            const QString tr = translate(t, k);
            if (kNoEnglish.contains(id(k)) ? !tr.isNull() : tr.trimmed().isEmpty())
                faults << id(k) + QStringLiteral(": '") + tr + QLatin1Char('\'');
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        QVERIFY(QCoreApplication::installTranslator(&t));
        for (const QString &k : kNoEnglish) {
            const QString context = k.section(QLatin1Char('|'), 0, 0);
            const QString source = k.section(QLatin1Char('|'), 1);
            QCOMPARE(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()),
                     source);
        }
        QCoreApplication::removeTranslator(&t);
    }

    // Sentences the user sees in English, with their placeholders filled the
    // way the error overlay, the downloads page and the settings page fill them.
    void englishSentences_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("disk space") << "ErrorOverlay"
                                    << "File Space %1 < %2." << QStringList{"D:", "120"}
                                    << "Free up at least 120 MB of space on drive D:.";
        QTest::newRow("unknown error") << "ErrorOverlay"
                                       << "Unknown Error %1-%2." << QStringList{"404", "0"}
                                       << "Unknown error 404-0 occured.";
        QTest::newRow("player error") << "ErrorOverlay"
                                      << "App Play %1." << QStringList{"602-5"}
                                      << "Error 602-5 occured while playing the file.";
        QTest::newRow("update") << "ErrorOverlay"
                                << "App DL" << QStringList{} << "Download New Version";
        QTest::newRow("download open") << "DownloadRow"
                                       << "File Open %1." << QStringList{"5"}
                                       << "Error 5 occurred while opening the file.";
        QTest::newRow("exam active") << "MainWindow"
                                     << "Exam Active." << QStringList{} << "The exam is not over.";
        QTest::newRow("dialog close") << "MessageDialog"
                                      << "Close" << QStringList{} << "Close";
        QTest::newRow("sidebar") << "PlaybackArea"
                                 << "Toggle Sidebar" << QStringList{} << "Toggle Slidebar";
        QTest::newRow("support page") << "LibraryRow"
                                      << "Support Page" << QStringList{} << "Package Support Page";
        QTest::newRow("device") << "SettingsPage"
                                << "Device" << QStringList{} << "Output";
    }
    void englishSentences()
    {
        QFETCH(QString, context);
        QFETCH(QString, key);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QTranslator t;
        QVERIFY(t.load(qmName(QStringLiteral("English"))));
        QString s = translate(t, {context, key});
        for (const QString &a : args)
            s = s.arg(a);
        QCOMPARE(s, expected);
    }

    // A translation that drops, adds or renumbers a placeholder shows the wrong
    // value or a bare "%1" to the user.
    void placeholdersPreserved_data() { addLanguageRows({"English", "Farsi", "Kurdi", "Arabic"}); }
    void placeholdersPreserved()
    {
        QFETCH(QString, language);
        QTranslator t;
        QVERIFY(t.load(qmName(language)));
        QStringList faults;
        int withPlaceholders = 0;
        for (const Key &k : m_keys) {
            const QString tr = translate(t, k);
            if (tr.isNull())
                continue;  // shown as the key itself
            const QStringList want = placeholders(k.source);
            withPlaceholders += !want.isEmpty();
            if (placeholders(tr) != want)
                faults << id(k) + QStringLiteral(": ") + tr;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(withPlaceholders > 0);
    }

    // Rich-text sentences keep the same markup in every language.
    void markupPreserved_data() { addLanguageRows({"Farsi", "Kurdi", "Arabic"}); }
    void markupPreserved()
    {
        QFETCH(QString, language);
        QTranslator english;
        QTranslator t;
        QVERIFY(english.load(qmName(QStringLiteral("English"))));
        QVERIFY(t.load(qmName(language)));
        QStringList faults;
        int rich = 0;
        for (const Key &k : m_keys) {
            const QStringList want = tags(translate(english, k));
            rich += !want.isEmpty();
            if (tags(translate(t, k)) != want)
                faults << id(k);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(rich > 0);
    }

    // The sources hold exactly the listed keys: a key added to one file only,
    // or a disambiguation comment (which changes what lookup matches), shows up here.
    void sourcesMatchKeyList_data() { addLanguageRows({"English", "Farsi", "Kurdi", "Arabic"}); }
    void sourcesMatchKeyList()
    {
        QFETCH(QString, language);
        QFile f(kTranslations + language + QStringLiteral(".ts"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QSet<QString> inFile;
        QString context;
        QStringList faults;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("source")) {
                const QString key = context + QLatin1Char('|') + xml.readElementText();
                if (inFile.contains(key))
                    faults << QStringLiteral("twice: ") + key;
                inFile.insert(key);
            } else if (name == QLatin1String("comment")) {
                faults << QStringLiteral("disambiguation in ") + context;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QSet<QString> listed;
        for (const Key &k : m_keys)
            listed.insert(id(k));
        for (const QString &k : inFile - listed)
            faults << QStringLiteral("not in keys.tsv: ") + k;
        for (const QString &k : listed - inFile)
            faults << QStringLiteral("missing: ") + k;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
