// The floor of the tools' comparisons as a process: connects to 127.0.0.1:PORT, sends each
// line of FILE and waits for its reply in turn, on a non-blocking socket, and exits.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "raw_client.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT FILE\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[2]);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        if (!line.empty()) lines.push_back(line);
    orvex::bench::RawClient client;
    if (!client.connect(std::atoi(argv[1]))) {
        std::fprintf(stderr, "%s: no connection\n", argv[0]);
        return 1;
    }
    if (!client.exchange(lines)) {
        std::fprintf(stderr, "%s: the exchanges did not complete\n", argv[0]);
        return 1;
    }
    return 0;
}
