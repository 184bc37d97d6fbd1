// A program that runs until it is killed, for the installer's tests: the platform starts it as
// the file named in TALKMESH_MODULE_PATH. Says "running" once started.
#include "platform/program_entry.h"

#include <cstdio>
#include <unistd.h>

int WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    std::printf("running\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
