#pragma once

// The player's executable does not name FFmpeg's libraries among the ones the
// system loads before main(): they and the hundred-odd libraries they depend
// on (codecs, filters and their own dependencies) take the loader about 75 ms,
// which the window would otherwise wait for. Instead, FfmpegLibraries.cpp
// defines each FFmpeg function the program calls as a forwarder to the real
// one. The player's executable calls Load() on a thread of its own once its
// window shows (Startup::Run); nothing calls FFmpeg before the first play. A
// call made before the libraries are loaded, from any thread, waits for them
// (or loads them itself). Only the player's executable and the media harness
// tool link this (an object library); the tests and other tools link FFmpeg
// directly.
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
