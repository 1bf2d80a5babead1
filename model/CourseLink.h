#pragma once
#include <QUrl>

// The links of a course document (descriptions, text pages) that the player
// hands to the desktop: web pages over http or https, and a mail address
// without parameters (no subject, body or attachment filled in for the
// learner). Every other scheme (local files, shares, custom handlers) opens
// nothing, wherever the link is shown.
class CourseLink {
public:
    static bool MayOpen(const QUrl& url);
};
