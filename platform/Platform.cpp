#include "platform/Platform.h"

#include "platform/LinuxPlatform.h"

#include <memory>

namespace {
Platform* g_installed = nullptr;
std::unique_ptr<Platform> g_default;
} // namespace

Platform::~Platform() {
    if (g_installed == this)
        g_installed = nullptr;
}

Platform* Platform::instance() {
    if (g_installed)
        return g_installed;
    if (!g_default)
        g_default = std::make_unique<LinuxPlatform>();
    return g_default.get();
}

Platform* Platform::setInstance(Platform* p) {
    Platform* previous = g_installed;
    g_installed = p;
    return previous;
}
