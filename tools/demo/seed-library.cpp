// tarsilo-seed DATA_FOLDER LID CID STORAGE_FOLDER
// Opens (or creates) the player's database in DATA_FOLDER and adds the course
// (LID, CID: 24 hexadecimal digits each) with its storage folder, exactly as
// the add-course dialog stores it. A course already in the library is left as
// it is.
#include "course/AddCourseForm.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QRegularExpression hex24(QStringLiteral("^[0-9a-fA-F]{24}$"));
    if (args.size() != 5 || !hex24.match(args[2]).hasMatch() || !hex24.match(args[3]).hasMatch()) {
        std::fprintf(stderr, "usage: tarsilo-seed DATA_FOLDER LID CID STORAGE_FOLDER (ids: 24 hex digits)\n");
        return 2;
    }
    if (!Database::Open(args[1])) {
        std::fprintf(stderr, "tarsilo-seed: cannot open the database in %s\n", qPrintable(args[1]));
        return 1;
    }
    QString error;
    const auto result = AddCourseForm::Store(QByteArray::fromHex(args[2].toLatin1()),
                                          QByteArray::fromHex(args[3].toLatin1()), args[4], &error);
    if (result == AddCourseForm::Exists) return 0;
    if (result != AddCourseForm::Ok) {
        std::fprintf(stderr, "tarsilo-seed: the course was not added (%d) %s\n", int(result),
                     qPrintable(error));
        return 1;
    }
    return 0;
}
