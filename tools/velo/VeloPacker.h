#pragma once
// Remuxes an MP4 or Matroska file with AAC audio and optional H.264 video into
// a .velo file, copying every packet's bytes unchanged (no re-encoding).
#include <string>

class VeloPacker {
public:
    // reserved: the header's reserved byte (0..255).
    // Returns 0 on success; otherwise fills *error with a one-line reason.
    static int Pack(const std::string& in, const std::string& out, int reserved, std::string* error);
};
