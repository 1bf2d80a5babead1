#pragma once
#include <QFrame>

class QSqlError;

// The single top-level window. Until the playback area and the side panel
// arrive it is the bare frameless frame that shows the library's database
// state. Lives in the GUI thread from start-up until the event loop ends.
class Win : public QFrame {
    Q_OBJECT
public:
    // Shows itself during construction.
    explicit Win(QWidget* parent = nullptr);

    // false for an error of type 0; otherwise shows the database error dialog
    // over the window and returns true.
    bool DbError(const QSqlError& error);

private:
    void ReadLibrary();
};
