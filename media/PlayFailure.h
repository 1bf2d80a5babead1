#pragma once
#include <QString>

// A failure inside the Decoder's play routine: the numbered code shown to the
// user, a detail (an FFmpeg result, a file error or 0) and a text (usually
// empty). Raised and caught only inside the play routine; code 0 is a quiet
// stop that shows nothing.
class PlayFailure {
public:
    explicit PlayFailure(int code, int detail = 0, QString text = QString())
        : code(code), detail(detail), text(std::move(text)) {}
    int code;
    int detail;
    QString text;
};
