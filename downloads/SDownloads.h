#pragma once
#include "course/WPane.h"

// The downloads page and its scheduler. Only the night window is here so far:
// the settings page drives it.
//
// Lives in the GUI thread.
class SDownloads : public WPane {
    Q_OBJECT
public:
    explicit SDownloads(QWidget* parent = nullptr);

    // Sets the night window: downloads run from hour from to hour till
    // (till up to 24, above from); from = -1 switches scheduled downloads off.
    void SetWindow(int from, int till);

    int from() const { return m_from; }
    int till() const { return m_till; }

private:
    int m_from = -1;
    int m_till = 0;
};
