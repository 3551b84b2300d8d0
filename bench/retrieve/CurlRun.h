#pragma once
// One download by `curl -s pop3://USER:PASS@127.0.0.1:PORT/N -o /dev/null`, measured from
// outside: wall from fork to reaping, CPU and peak memory from the child's rusage. A checking
// run writes to a pipe instead and counts what arrives (curl reports no size for POP3).
#include <cstdint>
#include <string>

struct CurlFigures {
    bool ok = false;
    std::string error;
    double wall = 0, cpu = 0;
    long peakKB = 0;
    int64_t bytes = -1;  // what arrived, in a checking run
};

CurlFigures RunCurl(int port, const std::string& user, const std::string& password, int messageNumber,
                    bool countBytes = false);
