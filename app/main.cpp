#include "app/Startup.h"
#include "media/ffmpeg/FfmpegLibraries.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    // Everything the player wrote is closed when Run returns.
    Platform::EndProcess(Startup::Run(argc, argv, &FfmpegLibraries::Load));
}
