#pragma once
#include <QString>

extern "C" {
#include <libavutil/error.h>
}

// A failure inside the Decoder's play routine: the numbered code shown to the
// user, a detail (an FFmpeg result, a file error or 0) and a text (usually
// empty). Raised and caught only inside the play routine; code 0 is a quiet
// stop that shows nothing.
class PlayFailure {
public:
    explicit PlayFailure(int code, int detail = 0, QString text = QString())
        : code(code), detail(detail), text(std::move(text)) {}
    // Memory ran out: an allocation of the play failed, in FFmpeg or in a
    // container of ours. The code of the play's first allocation, with the
    // system's out-of-memory error as its detail (shown as 600-12).
    static constexpr int outOfMemory = 600;
    static PlayFailure OutOfMemory() { return PlayFailure(outOfMemory, AVERROR(ENOMEM)); }
    int code;
    int detail;
    QString text;
};
