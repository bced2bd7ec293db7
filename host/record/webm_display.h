// The display size of a WebM video. WebM keeps it in pixels: FFmpeg's muxer writes the coded
// height and the width times the sample aspect, rounded, so a 320 x 200 picture of 5:6 pixels
// shows at 267 x 200 (1.335) instead of 4:3.
#pragma once

#include <string>

namespace glimbor::host {

// Rewrites, in the header of the WebM file, the display size the muxer wrote (rounded_width x
// height) as width x display_height, each in the bytes its element already has. False (error
// set) when the file cannot be read or written; a header without those sizes stays as it is.
bool set_webm_display_size(const std::string& file, int rounded_width, int height, int width,
                           int display_height, std::string& error);

}  // namespace glimbor::host
