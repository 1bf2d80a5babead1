#pragma once
// The playback area's key and mouse bindings: one table from an input (a key,
// a mouse button's release or double click, a wheel turn) with its modifiers
// to a player action. The main window looks each input up here and runs what
// it finds (MainWindow::Run); nothing else decides what a key or button does.
#include <Qt>
#include <vector>

enum class PlayerAction {
    PlayPause,   // toggles play and pause
    RateDown,    // one rate step slower
    RateUp,      // one rate step faster
    SeekBack,    // ten seconds back, to the key frame before
    SeekForward, // ten seconds on, to the key frame after
    GainUp,      // one volume step louder
    GainDown,    // one volume step softer
    FullScreen,  // toggles full screen
    Back,        // back from full screen; otherwise back one page of the side panel
};

struct PlayerBinding {
    enum Input { Key, Release, DoubleClick, Wheel };
    // Window: wherever in the window the input is not taken by a control
    // (keys, the mouse's back and forward buttons). Return and Enter make
    // full screen only while the keyboard is not on the side panel, whose
    // rows and controls they open. Area: on the playback
    // area itself, outside its controls and the exam and text pages over it.
    enum Scope { Window, Area };

    Input input;
    int code; // a Qt::Key, a Qt::MouseButton, or a wheel turn: +1 up, -1 down
    Qt::KeyboardModifiers modifiers;
    Scope scope;
    PlayerAction action;
};

class PlayerBindings {
public:
    static const std::vector<PlayerBinding>& Table();

    // The binding of an input within scope, or nullptr. A binding written with
    // exactly these modifiers wins; otherwise a binding written without
    // modifiers answers with any modifiers held (Shift+Space still plays).
    // The keypad's modifier is not counted: Enter on the keypad is Enter.
    static const PlayerBinding* Find(PlayerBinding::Input input, int code, Qt::KeyboardModifiers modifiers,
                                     PlayerBinding::Scope scope);
};
