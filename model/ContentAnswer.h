#pragma once
#include <QByteArray>
#include <QtGlobal>

// What a content server's answer to a range request may put into a media file. Plain
// values in, a verdict out: the streaming byte source and the download worker both ask
// it before they write a byte of an answer, so only the asked bytes ever land in a file.
class ContentAnswer {
public:
    // The answer is the file from `from` to its end: status 200 or 206 and, when it
    // announces a length (`announced` -1: none) and has no content encoding, exactly
    // size - from bytes. A captive portal's sign-in page, a server that ignores the
    // range and sends the whole file, a short or an empty body all fail it.
    static bool Acceptable(int status, qint64 announced, const QByteArray& encoding, qint64 from,
                           qint64 size);
    // How many of `n` bytes received for position `at` may be written without passing
    // `size` (an answer without a length can run on past the file's end).
    static qint64 Room(qint64 at, qint64 n, qint64 size);
};
