#pragma once

// The player's executable does not name FFmpeg's libraries among the ones the
// system loads before main(): they and the hundred-odd libraries they depend
// on (codecs, filters and their own dependencies) take the loader about 75 ms,
// which the window would otherwise wait for. Instead, FfmpegLibraries.cpp
// defines each FFmpeg function the program calls as a forwarder to the real
// one, and the libraries are loaded the first time any of them is called.
// The Decoder thread makes that first call as it starts, so the loading runs
// beside the window's start; a call from any other thread meanwhile waits for
// it. Only the player's executable links this (an object library); the tests
// and tools link FFmpeg directly.
//
// A function newly called from media/ or view/ is added to the list in
// FfmpegLibraries.cpp; the executable does not link until it is.
//
// Thread contract: every member may be called from any thread.
class FfmpegLibraries {
public:
    // Loads the libraries unless done; returns when they are loaded. A
    // library that cannot be loaded ends the process (status 127) with a
    // message naming it, as the system's loader does at start.
    static void Load();
    // True once Load() has finished.
    static bool Loaded();
};
