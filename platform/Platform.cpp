#include "platform/Platform.h"

#include "platform/LinuxPlatform.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

#include <memory>

namespace {
Platform* g_installed = nullptr;
std::unique_ptr<Platform> g_default;

// The default platform talks to the session bus until the end: it must go
// while the application object still exists, not with the static objects.
void DestroyDefault() {
    g_default.reset();
}
} // namespace

Platform::~Platform() {
    if (g_installed == this) g_installed = nullptr;
}

Platform* Platform::instance() {
    if (g_installed) return g_installed;
    if (!g_default) {
        g_default = std::make_unique<LinuxPlatform>();
        if (QCoreApplication::instance()) qAddPostRoutine(DestroyDefault);
    }
    return g_default.get();
}

Platform* Platform::setInstance(Platform* p) {
    Platform* previous = g_installed;
    g_installed = p;
    return previous;
}

QFileDevice::Permissions Platform::OwnerOnly(QFileDevice::Permissions permissions) {
    return permissions & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

void Platform::EndProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}
