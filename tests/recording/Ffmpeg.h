#pragma once

#include <windows.h>

#include <filesystem>
#include <string_view>
#include <vector>

// The pictures of a video file as ffmpeg plays them, one after the other, after that chain of its filters. A
// hole in the file is filled with copies of its neighbours. Throws std::runtime_error when ffmpeg, which the
// variable MORVANE_FFMPEG names, does not deliver in time.
std::vector<BYTE> decodeWithFfmpeg(const std::filesystem::path& file, std::wstring_view filters);
