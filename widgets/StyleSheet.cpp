/*
 * Turns a table of selectors and declarations into one Qt style sheet string, with the colours
 * filled in from the brand palette. Build walks the table in order, replaces the bracketed names
 * in each declaration text and joins the results. The selectors tie the sheet to class names and
 * object names in the C++ code, such as the SHead frame that PanelPage creates. Renaming one of
 * those there drops its styling without any error, so both places have to change together.
 */
#include "widgets/StyleSheet.h"

#include "store/BrandConfig.h"

#include <utility>

namespace {
// Selector and declarations; [name] stands for a palette entry.
const std::pair<const char*, const char*> kRules[] = {
    {"MainWindow", "background: #000; border: 0px"},
    {"SidePanel", "background: [side]"},
    {"#SHead", "background: [accent]"},
    {"#SHead QLabel", "color: #FFF; font-size: 17px; font-weight:bold"},
    {"QToolTip", "font-family: vlfont; font-size: 12px; background: #222; color: #FFF; padding: 2px"},
    {"QLabel, QPushButton, QCheckBox, QRadioButton", "color: [text]; font-family: vlfont; font-size: 14px; "
                                                     "padding: 0; border: none; outline: none; margin: 0"},
    {"QCheckBox::indicator",
     "border: 2px solid [text]; border-radius: 3px; background-color: #EEE; width: 10px; height: 10px; "
     "margin-left: 2px"},
    {"QCheckBox::indicator:checked", "background-color: [accent]"},
    {"QGroupBox", "border: 0; padding: 0; margin: 0"},
    {"QRadioButton::indicator",
     "border: 2px solid [text]; border-radius: 7px; background-color: #FFF; width: 10px; height: 10px"},
    {"QRadioButton::indicator::checked", "background-color: [accent]"},
    {"QLineEdit, QTextEdit, QTimeEdit",
     "padding: 0px; font-family: vlfont; font-size: 14px; background: transparent; color: [text]; "
     "border: 1px solid #777; border-radius: 3px;"},
    {"QTimeEdit:focus, QLineEdit:focus, QTextEdit:focus", "border: 1px solid [accent];"},
    {"QTimeEdit::up-arrow", "image: url(:/img/arw_up.png)"},
    {"QTimeEdit::down-arrow", "image: url(:/img/arw_down.png)"},
    {"#search QLineEdit",
     "border-top: 0; border-right: 0; border-left: 0px; border-bottom: 1px solid #FFF; border-radius: 0; "
     "color: #FFF; padding-bottom: 5px"},
    {"#search QLineEdit::focus",
     "border-top: 0; border-right: 0; border-left: 0px; border-bottom: 1px solid #FFF; border-radius: 0;"},
    {"QComboBox", "font-size: 14px; padding: 4px; border: 1px solid #999; background: #FFF; color: #444"},
    {"QComboBox:disabled", "background: #CCC; color: #777"},
    {"QComboBox::drop-down", "width: 28px; height: 28px; border: 0"},
    {"QComboBox::down-arrow", "image: url(:/img/arrow_b.svg); width: 12px; height: 12px"},
    {"QComboBox QAbstractItemView",
     "selection-background-color: [accent]; selection-color: #FFF; border: 1px solid #999; background: #FFF; "
     "color: #444"},
    {"QComboBox QAbstractItemView QScrollBar", "background: #FFF"},
    {"QComboBox QAbstractItemView QScrollBar::handle", "background: #888"},
    {"QScrollArea", "background: transparent"},
    {"QScrollArea > QWidget > QWidget", "background: transparent"},
    {"QScrollBar:horizontal", "height: 2px; margin: 0"},
    {"QScrollBar:vertical", "width: 2px; margin: 0"},
    {"QScrollBar::handle", "background: #777"},
    {"QScrollBar::add-line, QScrollBar::sub-line", "border: 0; height: 0"},
    {"QScrollBar::up-arrow, QScrollBar::down-arrow", "border: 0; width: 0; height: 0"},
    {"QScrollBar::add-page, QScrollBar::sub-page", "background: none"},
    {"QTextBrowser", "background: #FFF; color: #000; border: 0; padding-top: 10px"},
    {"QTextBrowser:focus", "border: 0"},
    {"QTextBrowser QScrollBar::handle", "background: [accent]"},
    {"QSlider", "height: 12px"},
    {"QSlider::groove:horizontal", "background: #777; height: 2px"},
    {"QSlider::handle",
     "width: 0; height: 0; margin-top: -5px; margin-bottom: -5px; border-radius: 6px; "
     "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 [handleStart], stop:1 [handleEnd])"},
    {"QSlider::handle:hover", "width: 12px; height: 12px"},
    {"QDialog", "background-color: #222"},
    {"QDialog > #head", "padding: 7px; border-bottom: 1px solid #000; background: #222"},
    {"QDialog > #btns", "background: #000; padding-top: 1px;"},
    {"QDialog > #btns QPushButton", "color: #FFF; padding: 7px 0 10px; background: #222;"},
    {"QDialog > #btns QPushButton::disabled", "color: #AAA"},
    {"QListWidget", "border: none; show-decoration-selected: 0; outline: 0; font-family: vlfont; font-size: "
                    "15px; color: #FFF; "
                    "background: transparent"},
    {"QListWidget:item", "border: none; outline: none; height: 35px; padding-left: 7px"},
    {"QListWidget:item:selected", "background: [accent]"},
    {"QMenu", "background-color: #222; padding: 1px"},
    {"QMenu QFrame", "background-color: #222"},
    {"QMenu QLabel", "color: #FFF; padding: 4px 50px 6px 5px; font-family: vlfont"},
    {"QMenu QLabel:hover", "background: [accent]"},
    {"QMenu::item", "color: #FFF; padding: 4px 50px 6px 5px; font-family: vlfont"},
    {"QMenu::item:selected", "background: [accent]"},
    {"QSizeGrip", "image: url(:/img/grip.svg); width: 16px; height: 16px"},
    {"ErrorOverlay", "background: rgba(0, 0, 0, 80%)"},
    {"ErrorOverlay #Foot", "border-radius: 5px; background: #DDD"},
    {"ErrorOverlay #Btns", "border-radius: 5px; background: #000"},
    {"ErrorOverlay QPushButton",
     "padding-top: 3px; padding-bottom: 5px; background: #DDD; color: #000; font-size: 13px"},
    {"LoadingOverlay", "background: rgba(0, 0, 0, 80%)"},
    {"LoadingOverlay QPushButton", "padding-top: 3px; padding-bottom: 5px; background: #DDD; color: #000; font-size: "
                          "13px; border-radius: 5px"},
    {"#Body", "background: #000"},
    {"#submit", "border-radius:5px; background: [ok]"},
    {"#submit QLabel", "font-weight: bold; color: #FFF"},
    {"#reset", "background: [danger]; font-weight: bold; color: #FFF; border-radius: 5px; padding-top: 3px; "
               "padding-bottom: 6px; margin-top:15px"},
    {"#error", "color: [danger]"},
    {"#main QLabel", "color: #FFF"},
    {"#sect", "border-bottom: 1px solid #777; font-size: 16px; font-weight:bold; margin-bottom: 5px; color: "
              "[heading]"},
    {"#name", "font-size: 14px; color: [heading]"},
    {"#time", "font-size: 11px; color: [text]"},
    {"#desc", "font-size: 13px; color: [text]"},
    {"#course #name", "font-size: 14px; font-weight: bold;"},
    {"#pub", "font-size: 13px; font-weight:bold; color: [text]"},
    {"#size", "font-size: 13px; font-weight:bold; color: [text]"},
    {"SegmentView > #head > #name", "font-size: 15px; font-weight: bold"},
    // Message dialogs are dark: their title and message take light text, as
    // their buttons do (the page label colour would be dark grey on #222).
    {"QDialog QLabel", "color: #FFF"},
};
} // namespace

// Keeps no state and caches nothing: each call assembles the whole string again from constant
// tables. It only returns the text; putting it into effect is up to the caller.
QString StyleSheet::Build() {
    namespace P = BrandConfig::palette;
    // Links each bracketed name used in the rules to its palette value, so a new name needs a row
    // here as well as its use in the table. The values are pasted in as text without a check. They
    // have to be plain colours where a rule needs one: [handleStart] and [handleEnd] land inside
    // the stops of a gradient, and [text] serves both as a font colour and as part of a border.
    const std::pair<const char*, const char*> names[] = {
        {"[accent]", P::accent},
        {"[side]", P::side},
        {"[heading]", P::heading},
        {"[text]", P::text},
        {"[handleStart]", P::handleStart},
        {"[handleEnd]", P::handleEnd},
        {"[ok]", P::ok},
        {"[danger]", P::danger},
    };
    QString css;
    // Table order is kept in the output, and it matters: when two matching rules are equally
    // specific, Qt lets the later one win. A more specific rule wins wherever it stands, which is
    // how QDialog QLabel overrides the general QLabel colour.
    for (const auto& [selector, declarations] : kRules) {
        // A fresh copy for each rule, since replace changes the string in place. Bytes are read as
        // Latin-1, so a UTF-8 character beyond ASCII in the table would come out as several wrong
        // ones.
        QString body = QString::fromLatin1(declarations);
        // Every name is tried on every rule, because one rule can hold several: the slider handle
        // takes both gradient colours. The brackets are part of the search text, so the word text
        // elsewhere in a declaration is left alone. A name without a row stays in the output as
        // written. Replacements run one after another on the same string, so a palette value that
        // itself contained a later name would be replaced again.
        for (const auto& [name, value] : names)
            body.replace(QLatin1String(name), QLatin1String(value));
        // The selector goes in untouched, so a palette name works only in declarations. With a
        // side colour of #123, the SidePanel rule becomes SidePanel{background: #123}. A comma
        // list such as the one starting with QLabel stays whole and shares one body. The closing
        // brace also ends the last declaration, so the table entries may leave out their final
        // semicolon.
        css += QLatin1String(selector) + QLatin1Char('{') + body + QLatin1Char('}');
    }
    return css;
}
