// The three standard descriptors, made sure of before anything opens a file.
#pragma once

namespace glimbor::host {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed (a program started with
// `>&-`), so that no file or connection the program opens later takes the place of standard
// output and receives text meant for it. Call first thing in main().
void open_missing_standard_streams();

}  // namespace glimbor::host
