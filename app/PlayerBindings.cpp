/*
 * Maps a key, mouse button or wheel turn to a player action by a linear search of one constant
 * table. Find walks the rows that Table builds on its first call and returns a pointer into them,
 * which stays valid because the vector is static and const. Scope is matched exactly, so a Window
 * lookup never yields an Area row.
 */
#include "app/PlayerBindings.h"

namespace {
using B = PlayerBinding;
using A = PlayerAction;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
} // namespace

const std::vector<PlayerBinding>& PlayerBindings::Table() {
    static const std::vector<PlayerBinding> table{
        {B::Key, Qt::Key_Space, kNone, B::Window, A::PlayPause},
        {B::Key, Qt::Key_MediaPlay, kNone, B::Window, A::PlayPause},
        {B::Key, Qt::Key_MediaTogglePlayPause, kNone, B::Window, A::PlayPause},
        {B::Key, Qt::Key_BracketLeft, kNone, B::Window, A::RateDown},
        {B::Key, Qt::Key_BracketRight, kNone, B::Window, A::RateUp},
        {B::Key, Qt::Key_Left, kNone, B::Window, A::SeekBack},
        {B::Key, Qt::Key_Right, kNone, B::Window, A::SeekForward},
        {B::Key, Qt::Key_Up, kNone, B::Window, A::GainUp},
        {B::Key, Qt::Key_Down, kNone, B::Window, A::GainDown},
        {B::Key, Qt::Key_Return, kNone, B::Window, A::FullScreen},
        {B::Key, Qt::Key_Enter, kNone, B::Window, A::FullScreen},
        {B::Key, Qt::Key_F11, kNone, B::Window, A::FullScreen},
        {B::Key, Qt::Key_Escape, kNone, B::Window, A::Back},
        {B::Release, Qt::BackButton, kNone, B::Window, A::SeekBack},
        {B::Release, Qt::ForwardButton, kNone, B::Window, A::SeekForward},
        {B::Release, Qt::MiddleButton, kNone, B::Area, A::FullScreen},
        {B::DoubleClick, Qt::LeftButton, kNone, B::Area, A::PlayPause},
        {B::Wheel, +1, kNone, B::Area, A::GainUp},
        {B::Wheel, -1, kNone, B::Area, A::GainDown},
    };
    return table;
}

const PlayerBinding* PlayerBindings::Find(PlayerBinding::Input input, int code,
                                          Qt::KeyboardModifiers modifiers, PlayerBinding::Scope scope) {
    modifiers &= ~Qt::KeypadModifier;
    const PlayerBinding* unmodified = nullptr;
    for (const PlayerBinding& b : Table()) {
        // The kind of input must match as well as the code, since codes overlap: Qt::LeftButton
        // and a wheel turn up are both 1.
        if (b.input != input || b.code != code || b.scope != scope) continue;
        if (b.modifiers == modifiers) return &b;
        // Only remembered, as a later row may still match the modifiers exactly; if several
        // qualify, the last one is kept.
        if (b.modifiers == Qt::NoModifier) unmodified = &b;
    }
    return unmodified;
}
