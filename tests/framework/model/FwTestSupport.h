// Shared set-up of the framework model tests: a fresh director with a recording renderer per test,
// a private temporary folder, and small helpers to drive frames and make images.
#pragma once

#include "tests/support/StageTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/model/cocos2d.h"

namespace fwtest {

using testsupport::kFrame;
using testsupport::writePng;
/// Every test starts with a new director drawing into `renderer`.
class FrameworkTest : public testsupport::DirectorTest {};

using TempDir = testsupport::TempDir;

/// Sets (or, given nullptr, unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ScopedEnv(const char* name, std::nullptr_t) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace fwtest
