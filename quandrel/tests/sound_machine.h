#pragma once
// The emulated PC under the sound driver, set up for one test: SDL's
// file-writing audio driver into a file of the test's own, the headless
// front end, and driver and machine at power-on.

#include "platform/pc/io_ports.h"
#include "test_files.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class SoundMachine : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts everything again with another SDL audio driver ("none": no output).
    void UseAudioDriver(const char* driver);
    // Starts everything again with SDL loaded from another library (one that
    // does not exist: no output).
    void UseAudioLibrary(const char* soname);
    // Milliseconds SDL's file driver waits per device buffer; -1: real time.
    void UseDiskDelay(int milliseconds);
    // The samples written to the audio file so far (the output is closed).
    std::vector<uint8_t> AudioFileBytes();

    TempDir audioDir; // test runs of several checkouts share the machine
    std::filesystem::path audioFile;
};

// The bytes written to `port` in a port trace.
std::vector<uint8_t> WritesTo(const std::vector<IoAccess>& trace, uint16_t port);

// Whether `needle` occurs in `haystack` as one unbroken run.
bool ContainsRun(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle);
