// A child program for the process tests.
//   exit N            ends with code N
//   sleep MS          sleeps, then ends with 0
//   args FILE A B...  writes its arguments after FILE to FILE, one per line, and ends with 0
//   cwd FILE          writes its working folder to FILE
//   echo TEXT         writes TEXT to its standard output
//   env FILE NAME     writes the variable NAME (or "<unset>") to FILE
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "sleep") == 0) {
        usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "echo") == 0) {
        std::printf("%s\n", argv[2]);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "env") == 0) {
        FILE* out = std::fopen(argv[2], "w");
        if (!out) return 100;
        const char* value = std::getenv(argv[3]);
        std::fprintf(out, "%s\n", value ? value : "<unset>");
        std::fclose(out);
        return 0;
    }
    if (argc >= 3 && (std::strcmp(argv[1], "args") == 0 || std::strcmp(argv[1], "cwd") == 0)) {
        FILE* out = std::fopen(argv[2], "w");
        if (!out) return 100;
        if (std::strcmp(argv[1], "cwd") == 0) {
            char buffer[4096];
            std::fprintf(out, "%s\n", getcwd(buffer, sizeof buffer) ? buffer : "");
        } else {
            for (int i = 3; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
        }
        std::fclose(out);
        return 0;
    }
    return 99;
}
