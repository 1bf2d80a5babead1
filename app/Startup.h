#pragma once
#include <QString>

class QTranslator;

// Brings the process from main() to a running event loop with the main
// window, and the steps of that road that tests drive one by one. Everything
// here runs once, on the GUI thread.
class Startup {
public:
    // loadLibraries, when given, loads libraries the program links at run
    // time (the player's executable: FFmpeg's, see
    // media/ffmpeg/FfmpegLibraries.h). It is called on a thread of its own
    // once the window has shown, so that the window does not wait for them.
    static int Run(int argc, char** argv, void (*loadLibraries)() = nullptr);

    // Before the application object exists: when the stored settings ask for
    // the CPU surface, starts the window system without its OpenGL support
    // and clears openGLAvailable. A QT_XCB_GL_INTEGRATION the user set is
    // kept.
    static void LeaveOutOpenGL(char** argv);

    // Registers the three embedded fonts in the order fn, fb, ft; a failed
    // registration is ignored. Returns how many registered.
    static int RegisterFonts();
    // Default palette without the embossed highlight of disabled text.
    static void InstallPalette();
    // Asks for the interface language among the "&"-separated list (one entry:
    // no question) with defaultLanguage, or the system's language when that is
    // empty, preselected. Whatever way the dialog closes, the current row wins.
    static QString ChooseLanguage(const QString& list, const QString& defaultLanguage);
    // Loads ":/qm/<language>.qm" into translator; false when it cannot.
    static bool LoadTranslation(QTranslator& translator, const QString& language);
    // True when the installed translation reads left to right.
    static bool LeftToRight();
    // The "DbErr." notice when the database cannot be opened; returns the
    // dialog's result (0).
    static int DatabaseFailure();
};
