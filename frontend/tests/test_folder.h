// A fresh, empty folder for the running test under the system's temporary
// folder; the fixture removes it in its TearDown.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// <temp>/jabwell_<tag>_<process id>_<test name>, emptied and created.
inline std::filesystem::path fresh_test_folder(const std::string& tag) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() /
                   ("jabwell_" + tag + "_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}
