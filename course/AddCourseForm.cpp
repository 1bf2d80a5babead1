/*
 * Lets the user add a course by link or by a pair of ids, and stores it with its folder. Each
 * change to the link or the ids refreshes the suggested folder, until the user picks or types one.
 * Submit runs the chain: Ids reads the fields, with ParseLink for a link, then Store checks and
 * creates the folder and adds the table row. Each step yields a Result, which Message turns into
 * the text shown in the form. Open wraps the form in a dialog; without one the form works alone,
 * and m_dialog stays null.
 */
#include "course/AddCourseForm.h"

#include "widgets/MessageDialog.h"
#include "model/CourseModel.h"
#include "course/LibraryRow.h"
#include "store/BrandConfig.h"
#include "store/CourseTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {
QString Host(QString host) {
    host = host.toLower();
    if (host.startsWith(QLatin1String("www."))) host.remove(0, 4);
    return host;
}

QLineEdit* Field(QWidget* parent, const QString& placeholder) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setLayoutDirection(Qt::LeftToRight); // links, ids and paths read left to right
    field->setMinimumHeight(28);
    return field;
}
} // namespace

AddCourseForm::AddCourseForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addCourse"));
    // The message dialog is dark; the application's label and field colours
    // are made for the light pages.
    setStyleSheet(
        QStringLiteral("QLabel, QLineEdit, QPushButton {color: #EEE} QLineEdit {padding: 2px 4px}"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);

    m_link = Field(this, QStringLiteral("https://%1/...").arg(QString::fromLatin1(BrandConfig::siteHost)));
    m_lid = Field(this, QString());
    m_cid = Field(this, QString());
    m_folder = Field(this, QString());
    m_folder->setText(DefaultFolder());
    auto* choose = new QPushButton(tr("Choose"), this);
    choose->setCursor(Qt::PointingHandCursor);
    choose->setStyleSheet(QStringLiteral("QPushButton {padding: 4px 10px; border: 1px solid #777; "
                                         "border-radius: 3px}"));
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(
        QStringLiteral("color: %1").arg(QString::fromLatin1(BrandConfig::palette::danger)));
    m_error->hide();

    // row advances only with the last widget of a grid line, so a label and its field share one
    // row.
    int row = 0;
    grid->addWidget(new QLabel(tr("Course Link"), this), row++, 0, 1, 3);
    grid->addWidget(m_link, row++, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Or Ids"), this), row++, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Library Id"), this), row, 0);
    grid->addWidget(m_lid, row++, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Course Id"), this), row, 0);
    grid->addWidget(m_cid, row++, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Storage Folder"), this), row++, 0, 1, 3);
    grid->addWidget(m_folder, row, 0, 1, 2);
    grid->addWidget(choose, row++, 2);
    grid->addWidget(m_error, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(m_link, &QLineEdit::textChanged, this, &AddCourseForm::IdsChanged);
    connect(m_lid, &QLineEdit::textChanged, this, &AddCourseForm::IdsChanged);
    connect(m_cid, &QLineEdit::textChanged, this, &AddCourseForm::IdsChanged);
    // textEdited, unlike textChanged, stays silent on setText. The defaults written by IdsChanged
    // therefore do not count as the user's edit.
    connect(m_folder, &QLineEdit::textEdited, this, [this] { m_folderEdited = true; });
    connect(choose, &QPushButton::clicked, this, &AddCourseForm::Choose);
}

AddCourseForm* AddCourseForm::Open(QWidget* parent) {
    auto* dialog = new MessageDialog(parent);
    auto* body = new AddCourseForm;
    body->m_dialog = dialog;
    dialog->SetTitle(tr("Add Course"));
    dialog->SetBody(body);
    dialog->setMinimumWidth(460);
    dialog->AddButton(tr("Cancel"));
    // Not AddButton: that one closes the dialog, and bad input must keep it open.
    body->m_add = new QPushButton(tr("Add"), dialog->buttons());
    dialog->buttons()->layout()->addWidget(body->m_add);
    connect(body->m_add, &QPushButton::clicked, body, &AddCourseForm::Submit);
    // The size must be settled before the move, which centres by it. With the parent's centre at
    // (960, 540) and a dialog of 460x300, whose own centre is (229, 149), the corner goes to (731,
    // 391).
    dialog->adjustSize();
    if (parent) {
        const QWidget* top = parent->window();
        dialog->move(top->mapToGlobal(top->rect().center()) - dialog->rect().center());
    }
    dialog->open();
    return body;
}

bool AddCourseForm::ParseLink(const QString& link, QByteArray* lid, QByteArray* cid) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    if (Host(url.host()) !=
        Host(QUrl(QStringLiteral("https://") + QString::fromLatin1(BrandConfig::siteHost)).host()))
        return false;
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{24}$"));
    QStringList ids;
    // The fragment is searched too, because an id may follow the "#". The query is not looked at.
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts) +
                              url.fragment().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (hex.match(part).hasMatch()) ids << part;
    // Exactly two: with three there would be no telling which pair is meant. The outputs are
    // written only after this test.
    if (ids.size() != 2) return false;
    *lid = CourseModel::ItemId(ids[0]);
    *cid = CourseModel::ItemId(ids[1]);
    return true;
}

// An empty cid gives the application's folder itself. Where the platform names no videos folder,
// "Videos" under the home folder is used.
QString AddCourseForm::DefaultFolder(const QByteArray& cid) {
    QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (videos.isEmpty()) videos = QDir::home().filePath(QStringLiteral("Videos"));
    QString folder = QDir(videos).filePath(QCoreApplication::applicationName());
    if (!cid.isEmpty()) folder = QDir(folder).filePath(QString::fromLatin1(cid.toHex()));
    return QDir::toNativeSeparators(folder);
}

AddCourseForm::Result AddCourseForm::Store(const QByteArray& lid, const QByteArray& cid, const QString& folder,
                                     QString* error) {
    // Cleaned first, so that the check below judges the folder really meant: "/a/b/../c" becomes
    // "/a/c".
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder.trimmed()));
    // A course's folder is its own: roots, the home folder and the folders
    // above it hold the user's other files.
    if (!LibraryRow::IsDeletableFolder(path)) return BadFolder;
    // Also true for a folder that already exists. It comes before the table, so no course is
    // stored whose folder could not be made.
    if (!QDir().mkpath(path)) return FolderFailed;

    switch (CourseTable::Add(lid, cid, QDir::toNativeSeparators(path), error)) {
    case CourseTable::Added::Added:
        return Ok;
    case CourseTable::Added::Exists:
        return Exists;
    case CourseTable::Added::Failed:
        break;
    }
    return DbFailed;
}

// A link, even a bad one, takes precedence over the id fields. why is set before the outcome is
// known and means something only when false is returned. One id without the other is BadIds, not
// NoCourse.
bool AddCourseForm::Ids(QByteArray* lid, QByteArray* cid, Result* why) const {
    const QString link = m_link->text().trimmed();
    if (!link.isEmpty()) {
        *why = BadLink;
        return ParseLink(link, lid, cid);
    }
    const QString l = m_lid->text().trimmed();
    const QString c = m_cid->text().trimmed();
    if (l.isEmpty() && c.isEmpty()) {
        *why = NoCourse;
        return false;
    }
    *lid = CourseModel::ItemId(l);
    *cid = CourseModel::ItemId(c);
    *why = BadIds;
    return !lid->isEmpty() && !cid->isEmpty();
}

void AddCourseForm::IdsChanged() {
    if (m_folderEdited) return;
    QByteArray lid, cid;
    Result why;
    // The condition runs first and fills cid. While the ids are incomplete, the folder falls back
    // to the one without a course id.
    m_folder->setText(DefaultFolder(Ids(&lid, &cid, &why) ? cid : QByteArray()));
}

void AddCourseForm::Choose() {
    const QString folder = QFileDialog::getExistingDirectory(window(), tr("Storage Folder"), m_folder->text(),
                                                             QFileDialog::ShowDirsOnly);
    // Empty means the user cancelled: the folder keeps its text and goes on following the ids.
    if (folder.isEmpty()) return;
    // Set by hand, since the setText below does not emit textEdited.
    m_folderEdited = true;
    m_folder->setText(QDir::toNativeSeparators(folder));
}

// The folder and the database's text are escaped because a QLabel guesses its format, and would
// render tags in them as markup.
QString AddCourseForm::Message(Result result, const QString& detail) const {
    switch (result) {
    case Ok:
        return {};
    case NoCourse:
        return tr("No Course.");
    case BadLink:
        return tr("Bad Link.");
    case BadIds:
        return tr("Bad Ids.");
    case BadFolder:
        return tr("Bad Folder.");
    case FolderFailed:
        return tr("Folder %1 Failed.").arg(m_folder->text().trimmed().toHtmlEscaped());
    case Exists:
        return tr("Course Exists.");
    case DbFailed:
        return tr("Add Failed %1.").arg(detail.toHtmlEscaped());
    }
    return {};
}

AddCourseForm::Result AddCourseForm::Submit() {
    QByteArray lid, cid;
    Result result = Ok;
    QString detail;
    // When Ids fails, result already holds its reason; otherwise Store's result replaces whatever
    // Ids left there.
    if (Ids(&lid, &cid, &result)) result = Store(lid, cid, m_folder->text(), &detail);
    if (result != Ok) {
        m_error->setText(Message(result, detail));
        m_error->show();
        // The error label has just taken up room, so the dialog grows to fit it.
        if (m_dialog) m_dialog->adjustSize();
        return result;
    }
    m_error->hide();
    // Emitted while the dialog and the form still exist, so receivers can read the fields.
    Q_EMIT Added();
    if (m_dialog) {
        // Deletion waits for the event loop. The close below and the return still need live
        // objects, as does the button whose click is being handled.
        m_dialog->deleteLater();
        m_dialog->close();
    }
    return Ok;
}
