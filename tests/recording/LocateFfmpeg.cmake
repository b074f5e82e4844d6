# CTest reads this each time it starts, so ffmpeg may be installed after the build was configured.
find_program(ffmpeg_program ffmpeg)
set(ENV{MORVANE_FFMPEG} "${ffmpeg_program}")
