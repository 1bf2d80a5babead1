#pragma once
#include "widgets/PanelPage.h"

class QLineEdit;
class QTimer;
class Spinner;

// A page pane with a search bar. Typing hides the list behind a loading
// indicator and searches 1.5 s after the last edit; closing the bar shows
// every row again at once. Pages implement Search.
class SearchPane : public PanelPage {
    Q_OBJECT
public:
    explicit SearchPane(QWidget* parent = nullptr);

    // Applies the lower-cased text to the page's rows; empty shows all.
    virtual void Search(const QString& text) = 0;
    // Used by page reloads: clears the field and hides the bar without
    // searching.
    void CloseSearch();

    IconButton* searchButton() const { return m_searchButton; }
    IconButton* closeButton() const { return m_closeButton; }
    QLineEdit* field() const { return m_field; }
    QWidget* searchBar() const { return m_bar; }
    Spinner* indicator() const { return m_load; }
    QTimer* timer() const { return m_timer; }

    // Milliseconds between the last edit and the search.
    static constexpr int kSearchDelay = 1500;

private:
    void OpenBar();
    void Edited();
    void Fire();
    void CloseBar();
    void ShowList();

    IconButton* m_searchButton;
    QWidget* m_bar;
    QLineEdit* m_field;
    IconButton* m_closeButton;
    QTimer* m_timer;
    Spinner* m_load;
};
