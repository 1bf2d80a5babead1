#pragma once
#include <QString>

// Process-wide addresses of the publisher's servers.
//
// appServerUrl: the application server's address with the client code (1),
// the build number (33) and the publisher id in its query. Complete before
// main() runs; read-only afterwards.
extern const QString appServerUrl;

// siteBase: the publisher web site's host followed by the language path
// ("/fa", "/en"); set once at start-up before the main window exists, then
// read-only. Links are "https://" + siteBase + path.
extern QString siteBase;

// openGLAvailable: false when start-up left out the window system's OpenGL
// support because the stored settings ask for the CPU surface (loading it
// costs tens of megabytes that surface never uses). The GPU surface then
// waits for the next start. Set once before the application object exists.
extern bool openGLAvailable;

// host + lower-case(first three characters of "/" + language).
QString MakeSiteBase(const QString& host, const QString& language);
