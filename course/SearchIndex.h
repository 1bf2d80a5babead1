#pragma once
#include <QFrame>

// What the course page's search walks over: rows and segments.
class SearchIndex : public QFrame {
    Q_OBJECT
public:
    explicit SearchIndex(QWidget* parent = nullptr) : QFrame(parent) {}

    // Shows or hides this entry for the lower-cased text; true when shown.
    virtual bool Search(const QString& text) = 0;
};
