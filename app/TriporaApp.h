// Start-up of the program: options, the single-instance lock, the hand-over of a second
// start to the running copy, the document and the frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tripora {

struct StartOptions {
    std::string deviceDir;    // empty: the default device
    int zoom = 2;             // 1..4
    std::string commandLine;  // what follows the options, as one text ("AppRunAtTime" ...)
    bool help = false;
    bool version = false;
    // For measuring start-up: end after the frame's first paint, or after showing every
    // tab once, printing the process's peak memory in kilobytes.
    bool exitAfterFirstPaint = false;
    bool visitAllTabs = false;
    // Saves a picture of every tab into this folder and ends (for looking without a display).
    std::string screenshotDir;
    std::string error;        // set when the options cannot be used
};

// Reads the program's options; the platform keywords are whatever follows them.
StartOptions parseStartOptions(const std::vector<std::string>& args);

// The largest zoom, at most `requested`, at which the 240 x 320 screen and a title bar
// fit into a screen area of `width` x `height` device pixels; 1 when not even that fits.
int fittingZoom(int requested, int width, int height);

// The whole program: returns the process's exit code (-1 for a second start that
// handed over to the running copy).
int runTripora(int argc, char** argv);

}  // namespace tripora
