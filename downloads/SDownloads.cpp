/*
 * Stores the download window's hours; SetWindow(-1, 6) keeps -1 and 0.
 */
#include "downloads/SDownloads.h"

SDownloads::SDownloads(QWidget* parent) : WPane(parent) {}

void SDownloads::SetWindow(int from, int till) {
    m_from = from;
    m_till = from < 0 ? 0 : till;
}
